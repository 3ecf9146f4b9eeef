/*
 * Turns one touch at a time into highlighting and activation of menu items. The listener made in
 * initWithArray is registered on entering and forwards to the onTouch methods. They share two
 * pieces of state: _tracking, true from an accepted press until its end or cancel, and
 * _selectedItem, which changes through select alone.
 */
#include "engine/scene/Menu.h"

#include "engine/scene/Director.h"

namespace engine {

Menu* Menu::create() {
  return createWithArray({});
}

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
  return createWithArray(std::vector<MenuItem*>(items));
}

Menu* Menu::createWithArray(const std::vector<MenuItem*>& items) {
  return createRef<Menu>([&](Menu& menu) { return menu.initWithArray(items); });
}

Menu::Menu() {
  _anchorPoint = Vec2(0.5f, 0.5f);
  _ignoreAnchorPointForPosition = true;
}

bool Menu::init() {
  return initWithArray({});
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items) {
  if (!Node::init()) return false;
  setContentSize(Director::getInstance()->getWinSize());
  setCascadeOpacityEnabled(true);
  setCascadeColorEnabled(true);
  int z = 0;
  // List order becomes z order: the third item gets z 2, draws above the first two and is found
  // before them by getItemAt.
  for (MenuItem* item : items) addChild(item, z++);

  _listener = EventListenerTouchOneByOne::create();
  _listener->setSwallowTouches(true);
  // The listener lives with the menu; the dispatcher drops it when the menu is cleaned up.
  _listener->onTouchBegan = [this](Touch* touch, Event*) { return onTouchBegan(touch); };
  _listener->onTouchMoved = [this](Touch* touch, Event*) { onTouchMoved(touch); };
  _listener->onTouchEnded = [this](Touch* touch, Event*) { onTouchEnded(touch); };
  _listener->onTouchCancelled = [this](Touch*, Event*) { onTouchCancelled(); };
  return true;
}

void Menu::onEnter() {
  Node::onEnter();
  // Registered on entering, so a menu cleaned up and added again still hears touches.
  if (_listener && !_listener->isRegistered()) {
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        _listener.get(), this);
  }
}

void Menu::onExit() {
  // If a held touch left _tracking true here, onTouchBegan would refuse the next touch after the
  // menu came back.
  onTouchCancelled();
  Node::onExit();
}

void Menu::setEnabled(bool enabled) {
  _enabled = enabled;
  if (!enabled) onTouchCancelled();
}

void Menu::removeChild(Node* child, bool cleanup) {
  // Only the highlight is dropped. The touch stays tracked and may still move onto another item.
  if (child && child == _selectedItem.get()) select(nullptr);
  Node::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
  select(nullptr);
  Node::removeAllChildrenWithCleanup(cleanup);
}

bool Menu::ancestorsVisible() const {
  for (const Node* node = this; node; node = node->getParent()) {
    if (!node->isVisible()) return false;
  }
  return true;
}

MenuItem* Menu::getItemAt(const Vec2& worldPoint) const {
  const RefVector<Node>& children = getChildren();
  for (size_t i = children.size(); i-- > 0;) {  // topmost first
    auto* item = dynamic_cast<MenuItem*>(children[i]);
    if (!item || !item->isVisible() || !item->isEnabled()) continue;
    const Size& size = item->getContentSize();
    // The point is taken into the item's own space, so a scaled or turned item is hit by its
    // transformed shape.
    if (Rect(Vec2(), size).containsPoint(item->convertToNodeSpace(worldPoint))) return item;
  }
  return nullptr;
}

void Menu::select(MenuItem* item) {
  if (item == _selectedItem.get()) return;
  RefPtr<MenuItem> old = _selectedItem;
  // The field changes before either callback runs, so both see the new selection through
  // getSelectedItem; `old` keeps the previous item alive for its call.
  _selectedItem = item;
  if (old) old->unselected();
  if (item) item->selected();
}

bool Menu::onTouchBegan(Touch* touch) {
  if (_tracking || !_enabled || !ancestorsVisible()) return false;
  MenuItem* item = getItemAt(touch->getLocation());
  if (!item) return false;
  _tracking = true;
  select(item);
  return true;
}

void Menu::onTouchMoved(Touch* touch) {
  if (!_tracking) return;
  select(getItemAt(touch->getLocation()));
}

void Menu::onTouchEnded(Touch* touch) {
  if (!_tracking) return;
  RefPtr<Menu> keep(this);  // the action may remove the menu
  select(getItemAt(touch->getLocation()));
  RefPtr<MenuItem> item = _selectedItem;
  // Highlight and tracking are cleared before the action runs, so the action finds the menu idle
  // and may disable or remove it.
  select(nullptr);
  _tracking = false;
  if (item) item->activate();
}

void Menu::onTouchCancelled() {
  select(nullptr);
  _tracking = false;
}

}  // namespace engine
