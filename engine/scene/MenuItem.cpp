/*
 * Stores an item's action and runs it on activation, doing nothing when the item is disabled or
 * has no action. The action runs from a local copy, so replacing it cannot destroy the function
 * being executed.
 */
#include "engine/scene/MenuItem.h"

#include "engine/base/RefPtr.h"

namespace engine {

MenuItem* MenuItem::create() {
  return createRef<MenuItem>();
}

MenuItem* MenuItem::create(Callback callback) {
  return createRef<MenuItem>([&](MenuItem& item) { return item.initWithCallback(callback); });
}

MenuItem::MenuItem() {
  _anchorPoint = Vec2(0.5f, 0.5f);
}

bool MenuItem::initWithCallback(Callback callback) {
  if (!Node::init()) return false;
  _callback = std::move(callback);
  setCascadeOpacityEnabled(true);
  setCascadeColorEnabled(true);
  return true;
}

void MenuItem::activate() {
  if (!_enabled || !_callback) return;
  RefPtr<MenuItem> keep(this);
  const Callback callback = _callback;  // the action may replace it
  callback(this);
}

}  // namespace engine
