/*
 * Keeps the registered listeners in one list and works out the calling order anew for each key and
 * each touch that begins. Listeners whose began callback returns true are stored with the touch,
 * and its later phases go to them alone. Callbacks may add, remove or disable listeners while an
 * event is under way, so the loops walk counted copies and ask isActive() again before each call.
 * Input from other threads waits in a mutex-guarded queue until dispatchQueuedEvents() replays it.
 */
#include "engine/event/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "engine/base/Refuse.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

// Numbers a subtree in drawing order: children below zero, the node, the other children.
// A higher number is drawn later, so it is on top.
void numberInDrawOrder(const Node* node, std::unordered_map<const Node*, long>& order) {
  // Expects the children sorted by local z order, since the first one at zero or above ends the
  // first loop. Leaf children at -1, 0 and 2 give 0 to the first, 1 to the node, then 2 and 3.
  // Several roots share the map, so a later root continues the count and lies above the earlier
  // ones.
  const RefVector<Node>& children = node->getChildren();
  size_t i = 0;
  for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) {
    numberInDrawOrder(children[i], order);
  }
  order.emplace(node, static_cast<long>(order.size()));
  for (; i < children.size(); ++i) numberInDrawOrder(children[i], order);
}

const Node* rootOf(const Node* node) {
  while (node->getParent()) node = node->getParent();
  return node;
}

}  // namespace

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
  auto* listener = new EventListenerTouchOneByOne();
  listener->autorelease();
  return listener;
}

EventListenerKeyboard* EventListenerKeyboard::create() {
  auto* listener = new EventListenerKeyboard();
  listener->autorelease();
  return listener;
}

EventDispatcher::~EventDispatcher() {
  removeAllEventListeners();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
  if (!node) {
    ENGINE_REFUSE("a scene-graph listener without a node ignored");
    return;
  }
  addListener(listener, node, 0);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
  addListener(listener, nullptr, priority == 0 ? 1 : priority);
}

void EventDispatcher::addListener(EventListener* listener, Node* node, int priority) {
  if (!listener) return;
  // The flag sits in the listener, so one held by another dispatcher is refused too. A second
  // entry would overwrite the node and priority of the first.
  if (listener->_registered) {
    ENGINE_REFUSE("listener added twice ignored");
    return;
  }
  listener->_registered = true;
  listener->_node = node;
  listener->_fixedPriority = priority;
  listener->_order = _nextOrder++;
  _listeners.emplace_back(listener);
}

// Clearing the flag also stops a dispatch under way: its copy of the list still holds the
// listener, but isActive() now answers false. The node pointer goes too, as nothing here keeps the
// node alive.
void EventDispatcher::unregister(EventListener* listener) {
  listener->_registered = false;
  listener->_node = nullptr;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
  auto it = std::find(_listeners.begin(), _listeners.end(), listener);
  if (it == _listeners.end()) return;
  // Released only after the list is consistent again: a callback's captures may hold the last
  // reference to a node whose destructor comes back here.
  RefPtr<EventListener> keep = *it;
  _listeners.erase(it);
  unregister(keep.get());
}

void EventDispatcher::removeListenersForTarget(Node* node, bool recursive) {
  if (!node) return;
  std::vector<RefPtr<EventListener>> removed;
  auto keepEnd =
      std::stable_partition(_listeners.begin(), _listeners.end(),
                            [node](const RefPtr<EventListener>& l) { return l->_node != node; });
  for (auto it = keepEnd; it != _listeners.end(); ++it) {
    unregister(it->get());
    removed.push_back(std::move(*it));
  }
  _listeners.erase(keepEnd, _listeners.end());
  if (recursive) {
    for (Node* child : node->getChildren()) removeListenersForTarget(child, true);
  }
}

void EventDispatcher::removeAllEventListeners() {
  // The list is emptied before any reference is let go, so a destructor that comes back here does
  // not meet a half-cleared list. Touches in progress are forgotten without a cancelled callback.
  std::vector<RefPtr<EventListener>> removed = std::move(_listeners);
  _listeners.clear();
  _touches.clear();
  for (const RefPtr<EventListener>& l : removed) unregister(l.get());
}

bool EventDispatcher::hasListenersForTarget(const Node* node) const {
  return std::any_of(_listeners.begin(), _listeners.end(),
                     [node](const RefPtr<EventListener>& l) { return node && l->_node == node; });
}

void EventDispatcher::setEnabled(bool enabled) {
  _enabled = enabled;
  // No cancelled callback is sent. A finger still down when events are switched on again is
  // unknown by then, so its moves and end are dropped.
  if (!enabled) _touches.clear();
}

bool EventDispatcher::isActive(const EventListener* listener) const {
  if (!listener->_registered || !listener->_enabled) return false;
  // A node runs only between onEnter and onExit of the scene it is in, which is the running
  // scene (or a scene inside the transition to or from it).
  return !listener->_node || listener->_node->isRunning();
}

std::vector<RefPtr<EventListener>> EventDispatcher::orderedListeners(
    EventListener::Type type) const {
  std::vector<RefPtr<EventListener>> result;
  std::vector<const Node*> roots;
  for (const RefPtr<EventListener>& l : _listeners) {
    if (l->_type != type || !isActive(l.get())) continue;
    result.push_back(l);
    if (l->_node) {
      const Node* root = rootOf(l->_node);
      if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
  }
  std::unordered_map<const Node*, long> drawn;
  for (const Node* root : roots) numberInDrawOrder(root, drawn);

  // Negative fixed priorities, then the scene graph topmost first, then positive ones.
  auto group = [](const EventListener& l) {
    if (l._node) return 1;
    return l._fixedPriority < 0 ? 0 : 2;
  };
  auto depth = [&drawn](const EventListener& l) {
    auto it = drawn.find(l._node);
    return it == drawn.end() ? -1L : it->second;  // a stencil node: below everything drawn
  };
  // Sample order: fixed -5, fixed -1, node numbered 7, node numbered 3, fixed 2. Registration
  // numbers settle what is left, so the result does not depend on std::sort, which keeps no order
  // among equals.
  std::sort(result.begin(), result.end(),
            [&](const RefPtr<EventListener>& a, const RefPtr<EventListener>& b) {
              const int ga = group(*a), gb = group(*b);
              if (ga != gb) return ga < gb;
              if (ga == 1) {
                const long da = depth(*a), db = depth(*b);
                if (da != db) return da > db;
              } else if (a->_fixedPriority != b->_fixedPriority) {
                return a->_fixedPriority < b->_fixedPriority;
              }
              return a->_order < b->_order;
            });
  return result;
}

void EventDispatcher::dispatchTouch(TouchPhase phase, int id, const Vec2& location) {
  if (!_enabled) return;
  if (phase == TouchPhase::Began) {
    touchBegan(id, location);
  } else {
    touchFollowUp(phase, id, location);
  }
}

void EventDispatcher::touchBegan(int id, const Vec2& location) {
  auto down = std::find_if(_touches.begin(), _touches.end(),
                           [id](const ActiveTouch& t) { return t.touch->getId() == id; });
  if (down != _touches.end()) {
    touchFollowUp(TouchPhase::Cancelled, id, down->touch->getLocation());
  }

  // Kept out of _touches until the loop is done, so a move or end for this touch dispatched from
  // inside a began callback is dropped.
  ActiveTouch active{std::make_shared<Touch>(id, location), {}};
  Event event(Event::Type::Touch);
  for (const RefPtr<EventListener>& l : orderedListeners(EventListener::Type::TouchOneByOne)) {
    auto* listener = static_cast<EventListenerTouchOneByOne*>(l.get());
    // An earlier callback may have removed or disabled this one.
    if (!isActive(listener) || !listener->onTouchBegan) continue;
    event.setCurrentTarget(listener->_node);
    if (listener->onTouchBegan(active.touch.get(), &event)) {
      active.claimers.emplace_back(listener);
      // Swallowing counts only together with a claim. If A claims without swallowing and B then
      // claims and swallows, both follow the touch and C after them does not hear of it.
      if (listener->isSwallowTouches()) break;
    }
    if (event.isStopped()) break;
  }
  // A callback may have switched the dispatcher off, and setEnabled() could not clear a touch that
  // was not in the list yet. An unclaimed touch is not stored, which is why its later phases find
  // nothing.
  if (!active.claimers.empty() && _enabled) _touches.push_back(std::move(active));
}

void EventDispatcher::touchFollowUp(TouchPhase phase, int id, const Vec2& location) {
  auto it = std::find_if(_touches.begin(), _touches.end(),
                         [id](const ActiveTouch& t) { return t.touch->getId() == id; });
  if (it == _touches.end()) return;
  // Copied, and erased before the calls: a callback may dispatch more input, which can change
  // _touches and invalidate the iterator. With the entry gone, an ended callback can begin the
  // same id afresh.
  std::shared_ptr<Touch> touch = it->touch;
  std::vector<RefPtr<EventListenerTouchOneByOne>> claimers = it->claimers;
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) _touches.erase(it);
  // Moved once, before the callbacks, so the claimers see the same step: from (10, 10) to (14, 10)
  // the delta is (4, 0), for an end as well as a move.
  touch->moveTo(location);

  Event event(Event::Type::Touch);
  for (const RefPtr<EventListenerTouchOneByOne>& listener : claimers) {
    // A claimer that is inactive now misses this phase but stays with the touch, so it can hear
    // the next one if it is active again.
    if (!isActive(listener.get())) continue;
    const std::function<void(Touch*, Event*)>* callback = nullptr;
    switch (phase) {
      case TouchPhase::Moved:
        callback = &listener->onTouchMoved;
        break;
      case TouchPhase::Ended:
        callback = &listener->onTouchEnded;
        break;
      case TouchPhase::Cancelled:
        callback = &listener->onTouchCancelled;
        break;
      case TouchPhase::Began:
        break;
    }
    if (!callback || !*callback) continue;
    event.setCurrentTarget(listener->_node);
    // A copy: the callback may replace or drop the listener's own function.
    const std::function<void(Touch*, Event*)> call = *callback;
    call(touch.get(), &event);
    if (event.isStopped()) break;
  }
}

void EventDispatcher::dispatchKey(KeyCode key, bool pressed) {
  if (!_enabled) return;
  Event event(Event::Type::Keyboard);
  for (const RefPtr<EventListener>& l : orderedListeners(EventListener::Type::Keyboard)) {
    auto* listener = static_cast<EventListenerKeyboard*>(l.get());
    if (!isActive(listener)) continue;
    // Copied because the callback may replace the listener's own function while it runs. A release
    // goes to those active now, whether or not they saw the press.
    const std::function<void(KeyCode, Event*)> call =
        pressed ? listener->onKeyPressed : listener->onKeyReleased;
    if (!call) continue;
    event.setCurrentTarget(listener->_node);
    call(key, &event);
    if (event.isStopped()) break;
  }
}

void EventDispatcher::queueTouch(TouchPhase phase, int id, const Vec2& location) {
  std::lock_guard<std::mutex> lock(_queueMutex);
  _queue.push_back({true, phase, id, location, KeyCode::None, false});
}

void EventDispatcher::queueKey(KeyCode key, bool pressed) {
  std::lock_guard<std::mutex> lock(_queueMutex);
  _queue.push_back({false, TouchPhase::Began, 0, Vec2(), key, pressed});
}

void EventDispatcher::dropQueuedEvents() {
  std::lock_guard<std::mutex> lock(_queueMutex);
  _queue.clear();
}

void EventDispatcher::dispatchQueuedEvents() {
  std::vector<QueuedInput> queue;
  {
    std::lock_guard<std::mutex> lock(_queueMutex);
    // Swapped out so that callbacks run without the lock; one that queues input would otherwise
    // lock the same mutex twice. What it queues waits for the next call.
    queue.swap(_queue);
  }
  for (const QueuedInput& input : queue) {
    if (input.isTouch) {
      dispatchTouch(input.phase, input.id, input.location);
    } else {
      dispatchKey(input.key, input.pressed);
    }
  }
}

}  // namespace engine
