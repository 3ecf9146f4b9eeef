#pragma once

#include <functional>

#include "engine/scene/Node.h"

namespace engine {

// Something a Menu activates: a tag, an enabled state and an action called with the item as
// sender when a touch that began on it is released on it. A plain item draws nothing; with a
// content size it is a blank touch area that takes touches and does nothing without an action.
// Anchor at the centre; opacity and colour cascade to its pictures.
class MenuItem : public Node {
 public:
  using Callback = std::function<void(Ref* sender)>;

  static MenuItem* create();
  static MenuItem* create(Callback callback);

  MenuItem();
  bool init() override { return initWithCallback({}); }
  bool initWithCallback(Callback callback);

  const char* getTypeName() const override { return "MenuItem"; }

  // Calls the action when enabled. The item stays alive while it runs, even if the action
  // removes it.
  virtual void activate();
  // The menu's touch came onto / left the item.
  virtual void selected() { _selected = true; }
  virtual void unselected() { _selected = false; }
  bool isSelected() const { return _selected; }

  // A disabled item ignores touches and shows its disabled look.
  virtual void setEnabled(bool enabled) { _enabled = enabled; }
  bool isEnabled() const { return _enabled; }

  void setCallback(Callback callback) { _callback = std::move(callback); }

  // The item's rectangle in its parent's space.
  Rect rect() const { return getBoundingBox(); }

 private:
  Callback _callback;
  bool _enabled = true;
  bool _selected = false;
};

}  // namespace engine
