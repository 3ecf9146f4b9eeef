/*
 * Keeps up to three pictures as children and shows one of them. The image setters go through
 * replaceImage, and each change of picture, selection or enabled state ends in
 * updateImagesVisibility, which works out the choice afresh from the current state.
 */
#include "engine/scene/MenuItemSprite.h"

#include "engine/base/Refuse.h"

namespace engine {

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Callback callback) {
  return create(normal, selected, nullptr, std::move(callback));
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       Callback callback) {
  return createRef<MenuItemSprite>([&](MenuItemSprite& item) {
    return item.initWithNormalSprite(normal, selected, disabled, callback);
  });
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                          Callback callback) {
  if (!initWithCallback(std::move(callback))) return false;
  setNormalImage(normal);
  setSelectedImage(selected);
  setDisabledImage(disabled);
  return true;
}

void MenuItemSprite::replaceImage(RefPtr<Node>& slot, Node* image) {
  // This test must come first: the current picture already has this item as parent, so the check
  // below would refuse it and empty the slot.
  if (slot.get() == image) return;
  if (image && image->getParent()) {
    ENGINE_REFUSE("a picture that already has a parent is not used");
    // A refused picture counts as null, so the old one is still removed. Passing one node as both
    // normal and selected keeps it as normal and leaves the selected slot empty.
    image = nullptr;
  }
  if (slot) removeChild(slot.get(), true);
  slot = image;
  if (image) {
    image->setAnchorPoint(Vec2());
    image->setPosition(Vec2());
    addChild(image);
  }
  updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image) {
  replaceImage(_normalImage, image);
  // Removing the normal picture keeps the last content size, and with it the touch area.
  if (_normalImage) setContentSize(_normalImage->getContentSize());
}

void MenuItemSprite::setSelectedImage(Node* image) {
  replaceImage(_selectedImage, image);
}

void MenuItemSprite::setDisabledImage(Node* image) {
  replaceImage(_disabledImage, image);
}

void MenuItemSprite::selected() {
  MenuItem::selected();
  updateImagesVisibility();
}

void MenuItemSprite::unselected() {
  MenuItem::unselected();
  updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  updateImagesVisibility();
}

void MenuItemSprite::updateImagesVisibility() {
  Node* shown = _normalImage.get();
  // Disabled wins over selected: an item that is both shows its disabled picture, or the normal
  // one if there is none.
  if (!isEnabled()) {
    if (_disabledImage) shown = _disabledImage.get();
  } else if (isSelected() && _selectedImage) {
    shown = _selectedImage.get();
  }
  for (Node* image : {_normalImage.get(), _selectedImage.get(), _disabledImage.get()}) {
    if (image) image->setVisible(image == shown);
  }
}

}  // namespace engine
