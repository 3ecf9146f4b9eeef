#pragma once

#include <initializer_list>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/MenuItem.h"
#include "engine/scene/Node.h"

namespace engine {

// Holds menu items and drives them by touch, one touch at a time: a touch that begins on an
// enabled, visible item is taken and swallowed, the item under the finger is highlighted as it
// moves, and the item under it at release is activated. Touches that begin beside every item
// go on to the listeners below. A disabled or hidden menu (or one under a hidden parent)
// takes no touches.
//
// Placed by its bottom-left corner (its anchor only centres scale and rotation), at (0, 0),
// with the window's size; items are placed in its space. Opacity and colour cascade.
class Menu : public Node {
 public:
  static Menu* create();
  static Menu* create(std::initializer_list<MenuItem*> items);
  static Menu* createWithArray(const std::vector<MenuItem*>& items);

  Menu();
  bool init() override;
  bool initWithArray(const std::vector<MenuItem*>& items);

  const char* getTypeName() const override { return "Menu"; }

  // Disabling while a touch is tracked drops it: nothing is activated at its release.
  void setEnabled(bool enabled);
  bool isEnabled() const { return _enabled; }

  // The highlighted item while a touch is tracked, else null.
  MenuItem* getSelectedItem() const { return _selectedItem.get(); }
  // The topmost enabled, visible item under a point in world space, or null.
  MenuItem* getItemAt(const Vec2& worldPoint) const;

  void removeChild(Node* child, bool cleanup = true) override;
  void removeAllChildrenWithCleanup(bool cleanup) override;
  void onEnter() override;
  void onExit() override;

 private:
  bool onTouchBegan(Touch* touch);
  void onTouchMoved(Touch* touch);
  void onTouchEnded(Touch* touch);
  void onTouchCancelled();
  void select(MenuItem* item);
  bool ancestorsVisible() const;

  RefPtr<EventListenerTouchOneByOne> _listener;
  RefPtr<MenuItem> _selectedItem;
  bool _tracking = false;
  bool _enabled = true;
};

}  // namespace engine
