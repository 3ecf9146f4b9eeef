/*
 * Builds a button from one picture, whose pressed copy goes to growPressedPicture.
 */
#include "Classes/widgets/MyMenuItem.h"

#include "Classes/widgets/PressedPicture.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

Sprite* picture(const std::string& name, bool fromCache) {
  return fromCache ? Sprite::createWithSpriteFrameName(name) : Sprite::create(name);
}

}  // namespace

MyMenuItem::MyMenuItem(const std::string& name, Callback callback, bool fromCache) {
  // The picture is made twice because a node can have only one parent.
  initWithNormalSprite(picture(name, fromCache), picture(name, fromCache), nullptr,
                       std::move(callback));
  _pressedSprite = growPressedPicture(*this);
  autorelease();
}
