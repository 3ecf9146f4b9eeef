/*
 * Makes sprites from file names or frames and hands them to MenuItemSprite, which holds them and
 * chooses the one to show. The shorter create overloads end in the one with three file names.
 */
#include "engine/scene/MenuItemImage.h"

#include "engine/scene/Sprite.h"

namespace engine {
namespace {

// An empty name means no picture was wanted, so Sprite::create is not called and nothing counts as
// a failed load.
Sprite* spriteOrNull(const std::string& file) {
  return file.empty() ? nullptr : Sprite::create(file);
}

}  // namespace

MenuItemImage* MenuItemImage::create() {
  return create("", "", "", {});
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     Callback callback) {
  return create(normalFile, selectedFile, "", std::move(callback));
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, Callback callback) {
  return createRef<MenuItemImage>([&](MenuItemImage& item) {
    return item.initWithNormalImage(normalFile, selectedFile, disabledFile, callback);
  });
}

bool MenuItemImage::initWithNormalImage(const std::string& normalFile,
                                        const std::string& selectedFile,
                                        const std::string& disabledFile, Callback callback) {
  return initWithNormalSprite(spriteOrNull(normalFile), spriteOrNull(selectedFile),
                              spriteOrNull(disabledFile), std::move(callback));
}

// A new normal frame also resizes the item through setNormalImage. The frame setters cannot clear
// a picture; passing null to the matching image setter does that.
void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) {
  if (frame) setNormalImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
  if (frame) setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
  if (frame) setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

}  // namespace engine
