#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace engine {

class Node;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger. The platform numbers fingers from 0 (the mouse is 0, a second finger 1);
// locations are in design points.
class Touch {
 public:
  Touch(int id, const Vec2& location)
      : _id(id), _start(location), _previous(location), _location(location) {}

  int getId() const { return _id; }
  const Vec2& getLocation() const { return _location; }
  const Vec2& getPreviousLocation() const { return _previous; }
  const Vec2& getStartLocation() const { return _start; }
  Vec2 getDelta() const { return _location - _previous; }

  void moveTo(const Vec2& location) {
    _previous = _location;
    _location = location;
  }

 private:
  int _id;
  Vec2 _start;
  Vec2 _previous;
  Vec2 _location;
};

// Keys the game tells apart. The desktop maps Escape and Backspace to Back.
enum class KeyCode { None, Back, Enter, Space, Left, Right, Up, Down, Other };

// Passed to every callback; stopPropagation() keeps the event from listeners further down.
class Event {
 public:
  enum class Type { Touch, Keyboard };

  explicit Event(Type type) : _type(type) {}
  Type getType() const { return _type; }
  void stopPropagation() { _stopped = true; }
  bool isStopped() const { return _stopped; }
  // The node of the listener being called (null for fixed-priority listeners).
  Node* getCurrentTarget() const { return _currentTarget; }
  void setCurrentTarget(Node* node) { _currentTarget = node; }

 private:
  Type _type;
  bool _stopped = false;
  Node* _currentTarget = nullptr;
};

class EventListener : public Ref {
 public:
  enum class Type { TouchOneByOne, Keyboard };

  Type getType() const { return _type; }
  // A disabled listener is skipped but keeps its place.
  void setEnabled(bool enabled) { _enabled = enabled; }
  bool isEnabled() const { return _enabled; }
  // The node it follows; null for a fixed-priority listener.
  Node* getNode() const { return _node; }
  int getFixedPriority() const { return _fixedPriority; }
  bool isRegistered() const { return _registered; }

 protected:
  explicit EventListener(Type type) : _type(type) {}

 private:
  friend class EventDispatcher;
  Type _type;
  bool _enabled = true;
  bool _registered = false;
  Node* _node = nullptr;
  int _fixedPriority = 0;
  unsigned long _order = 0;  // registration order, breaks ties
};

// Touches one at a time: began decides whether this listener takes the touch; only a taken
// touch brings moved, ended or cancelled. A swallowing listener that takes a touch hides it
// from every listener after it.
class EventListenerTouchOneByOne : public EventListener {
 public:
  static EventListenerTouchOneByOne* create();

  std::function<bool(Touch*, Event*)> onTouchBegan;
  std::function<void(Touch*, Event*)> onTouchMoved;
  std::function<void(Touch*, Event*)> onTouchEnded;
  std::function<void(Touch*, Event*)> onTouchCancelled;

  void setSwallowTouches(bool swallow) { _swallowTouches = swallow; }
  bool isSwallowTouches() const { return _swallowTouches; }

 private:
  EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
  bool _swallowTouches = false;
};

class EventListenerKeyboard : public EventListener {
 public:
  static EventListenerKeyboard* create();

  std::function<void(KeyCode, Event*)> onKeyPressed;
  std::function<void(KeyCode, Event*)> onKeyReleased;

 private:
  EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

// Delivers touches and keys to listeners. Listeners that follow a node are called only while
// that node is running inside the Director's running scene, topmost drawn first. Fixed-priority
// listeners with a negative priority come before all of those, positive ones after, lower
// values first. Main thread, except the queue* calls.
class EventDispatcher {
 public:
  EventDispatcher() = default;
  ~EventDispatcher();
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;

  // The dispatcher retains the listener until it is removed; the node is not retained:
  // Node's clean-up and destructor remove its listeners.
  void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
  // Priority 0 belongs to the scene graph and is taken as 1.
  void addEventListenerWithFixedPriority(EventListener* listener, int priority);
  void removeEventListener(EventListener* listener);
  void removeListenersForTarget(Node* node, bool recursive = false);
  // The name Node's clean-up calls.
  void removeEventListenersForTarget(Node* node, bool recursive = false) {
    removeListenersForTarget(node, recursive);
  }
  void removeAllEventListeners();
  size_t getListenerCount() const { return _listeners.size(); }
  bool hasListenersForTarget(const Node* node) const;

  // Off: every event is dropped (touches in progress are forgotten).
  void setEnabled(bool enabled);
  bool isEnabled() const { return _enabled; }

  // Platform and harness entry points, delivered at once. A began for an id already down
  // first cancels the old touch; moves and ends for an id that is not down are dropped.
  void dispatchTouch(TouchPhase phase, int id, const Vec2& location);
  void dispatchKey(KeyCode key, bool pressed);

  // Thread-safe: the platform queues input (engine::Input), the frame step delivers it in
  // order; a fresh Director state drops what was queued before it.
  void queueTouch(TouchPhase phase, int id, const Vec2& location);
  void queueKey(KeyCode key, bool pressed);
  void dispatchQueuedEvents();
  void dropQueuedEvents();

 private:
  // Shared so that the Touch a listener saw at began is the one it sees until the end, even
  // while a callback dispatches more input.
  struct ActiveTouch {
    std::shared_ptr<Touch> touch;
    std::vector<RefPtr<EventListenerTouchOneByOne>> claimers;
  };
  struct QueuedInput {
    bool isTouch;
    TouchPhase phase;
    int id;
    Vec2 location;
    KeyCode key;
    bool pressed;
  };

  void addListener(EventListener* listener, Node* node, int priority);
  void unregister(EventListener* listener);
  // Enabled listeners of one type that may hear events now, in calling order.
  std::vector<RefPtr<EventListener>> orderedListeners(EventListener::Type type) const;
  bool isActive(const EventListener* listener) const;
  void touchBegan(int id, const Vec2& location);
  void touchFollowUp(TouchPhase phase, int id, const Vec2& location);

  std::vector<RefPtr<EventListener>> _listeners;
  std::vector<ActiveTouch> _touches;
  unsigned long _nextOrder = 0;
  bool _enabled = true;

  std::mutex _queueMutex;
  std::vector<QueuedInput> _queue;
};

}  // namespace engine
