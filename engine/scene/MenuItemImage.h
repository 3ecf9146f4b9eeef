#pragma once

#include <string>

#include "engine/asset/SpriteFrame.h"
#include "engine/scene/MenuItemSprite.h"

namespace engine {

// A MenuItemSprite whose pictures are sprites made from files or sprite frames. A picture that
// cannot be loaded is left out (with the log line of Sprite::create). Made without pictures it
// is a blank item: give it a content size and it takes touches and shows nothing.
class MenuItemImage : public MenuItemSprite {
 public:
  static MenuItemImage* create();
  static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                               Callback callback = {});
  // An empty disabled file means no disabled picture.
  static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                               const std::string& disabledFile, Callback callback = {});

  bool initWithNormalImage(const std::string& normalFile, const std::string& selectedFile,
                           const std::string& disabledFile, Callback callback);

  const char* getTypeName() const override { return "MenuItemImage"; }

  // Null is ignored.
  void setNormalSpriteFrame(SpriteFrame* frame);
  void setSelectedSpriteFrame(SpriteFrame* frame);
  void setDisabledSpriteFrame(SpriteFrame* frame);
};

}  // namespace engine
