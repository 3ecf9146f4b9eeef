#include "Classes/widgets/ScaleMenuItem.h"

#include "Classes/widgets/PressedPicture.h"
#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

using namespace engine;

ScaleMenuItem::ScaleMenuItem(const std::string& file, Callback callback) {
  autorelease();
  // Checked first so that a missing file gives this one line, not the file reader's as well.
  Sprite* normal = FileUtils::getInstance().exists(file) ? Sprite::create(file) : nullptr;
  if (!normal) {
    log("____ %s, IMAGE IS NOT CONSIST :: %s", "ScaleMenuItem", file.c_str());
    initWithCallback({});
    return;
  }
  initWithNormalSprite(normal, Sprite::create(file), nullptr, std::move(callback));
  growPressedPicture(*this);
}
