/*
 * Hands a scene's declared files to the engine's loaders: each folder's listing to the picture and
 * skeleton loaders, then the font files, then the faces at their sizes. Font names are resolved to
 * full paths first, while folder paths go to the listing as they stand.
 */
#include "Classes/app/Preload.h"

#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/text/Font.h"

void preload(const SceneFiles& files) {
  for (const SceneFiles::Folder& folder : files.folders) {
    // Listed once for both: listing reads the folder tree on this thread.
    const std::vector<std::string> listing =
        engine::FileUtils::getInstance().listFiles(folder.path, folder.subfolders);
    engine::TextureCache::getInstance().preloadPictures(listing);
    engine::SkeletonAnimation::preloadSkeletons(listing);
  }
  engine::FileUtils& fileUtils = engine::FileUtils::getInstance();
  for (const std::string& font : files.fonts) engine::Font::preloadFile(fileUtils.fullPath(font));
  for (const SceneFiles::Face& face : files.faces) {
    engine::Font::preload(fileUtils.fullPath(face.font), face.size);
  }
}
