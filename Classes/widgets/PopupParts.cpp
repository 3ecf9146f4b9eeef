/*
 * Small building blocks that popups share, covering touch blocking, the click sound, and pictures
 * and labels that keep a layout standing.
 */
#include "Classes/widgets/PopupParts.h"

#include "Classes/app/Util.h"
#include "engine/audio/Audio.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItemImage.h"

using namespace engine;

namespace popup {

LayerColor* makeTouchBlocker(int menus) {
  LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 100));
  layer->setAnchorPoint(Vec2(0, 0));
  layer->setPosition(0, 0);
  layer->setTag(0);
  const Size size = layer->getContentSize();
  for (int i = 0; i < menus; ++i) {
    MenuItemImage* blank = MenuItemImage::create();
    // The item has no picture to take a size from, so without this it would cover nothing.
    blank->setContentSize(size);
    blank->setAnchorPoint(Vec2(0, 0));
    blank->setPosition(0, 0);
    Menu* menu = Menu::create({blank});
    menu->setAnchorPoint(Vec2(0, 0));
    menu->setPosition(0, 0);
    layer->addChild(menu, 0);
  }
  return layer;
}

void playClick() {
  if (Util::getInstance()->_soundOn) Audio::player().play("sound/ui_base_2.mp3");
}

Sprite* pictureOrEmpty(const std::string& file) {
  if (Sprite* sprite = Sprite::create(file)) return sprite;
  return Sprite::create();
}

void fitToWidth(Label* label, float width) {
  const float w = label->getContentSize().width;
  // A 600 wide label limited to 460 gets scale 0.77. An empty label has width 0 and never reaches
  // the division.
  if (w > width) label->setScale(width / w);
}

}  // namespace popup
