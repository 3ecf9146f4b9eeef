#include "engine/scene/MenuItemLabel.h"

namespace engine {
namespace {

constexpr float kSelectedScale = 1.2f;

}  // namespace

MenuItemLabel* MenuItemLabel::create(Node* label, Callback callback) {
  return createRef<MenuItemLabel>(
      [&](MenuItemLabel& item) { return item.initWithLabel(label, callback); });
}

bool MenuItemLabel::initWithLabel(Node* label, Callback callback) {
  if (!initWithCallback(std::move(callback))) return false;
  setLabel(label);
  return true;
}

void MenuItemLabel::setLabel(Node* label) {
  if (label == _label.get()) return;
  if (_label) removeChild(_label.get(), true);
  _label = label && !label->getParent() ? label : nullptr;
  if (!_label) return;
  // Centred, so that the pressed scale grows around the item's centre.
  _label->setAnchorPoint(Vec2(0.5f, 0.5f));
  addChild(_label.get());
  _greyed = false;
  updateContentSize();
  updateLook();
}

void MenuItemLabel::updateContentSize() {
  if (!_label) return;
  const Size& size = _label->getContentSize();
  setContentSize(size);
  _label->setPosition(size.width / 2, size.height / 2);
}

void MenuItemLabel::selected() {
  MenuItem::selected();
  updateLook();
}

void MenuItemLabel::unselected() {
  MenuItem::unselected();
  updateLook();
}

void MenuItemLabel::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  updateLook();
}

void MenuItemLabel::updateLook() {
  if (!_label) return;
  _label->setScale(isSelected() && isEnabled() ? kSelectedScale : 1.0f);
  // The text's own colour is taken when it turns grey, so a colour set after making the item
  // comes back.
  if (!isEnabled() && !_greyed) {
    _enabledColor = _label->getColor();
    _label->setColor(_disabledColor);
    _greyed = true;
  } else if (isEnabled() && _greyed) {
    _label->setColor(_enabledColor);
    _greyed = false;
  }
}

}  // namespace engine
