#include "Classes/app/Preload.h"

#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "engine/text/Font.h"

void preload(const SceneFiles& files) {
  for (const SceneFiles::Folder& folder : files.folders) {
    engine::TextureCache::getInstance().preloadFolder(folder.path, folder.subfolders);
  }
  for (const std::string& font : files.fonts) {
    engine::Font::preloadFile(engine::FileUtils::getInstance().fullPath(font));
  }
}
