/*
 * Recentres a button's pressed picture and enlarges it in place, so it must run once the item has
 * its pictures.
 */
#include "Classes/widgets/PressedPicture.h"

engine::Node* growPressedPicture(engine::MenuItemSprite& item) {
  engine::Node* pressed = item.getSelectedImage();
  if (!pressed) return nullptr;
  const engine::Size& size = item.getContentSize();
  pressed->setScale(1.1f);
  pressed->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
  pressed->setPosition(size.width * 0.5f, size.height * 0.5f);
  return pressed;
}
