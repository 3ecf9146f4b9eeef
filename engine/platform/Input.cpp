/*
 * Puts touches and keys on the queue of the Director's event dispatcher, already in design points;
 * no listener is called from here directly.
 */
#include "engine/platform/Input.h"

#include "engine/scene/Director.h"

namespace engine {
namespace {
void touch(TouchPhase phase, const Vec2& location, int id) {
  Director::getInstance()->getEventDispatcher()->queueTouch(phase, id, location);
}
}  // namespace

void Input::touchDown(const Vec2& location, int id) {
  touch(TouchPhase::Began, location, id);
}

void Input::touchMove(const Vec2& location, int id) {
  touch(TouchPhase::Moved, location, id);
}

void Input::touchUp(const Vec2& location, int id) {
  touch(TouchPhase::Ended, location, id);
}

void Input::touchCancel(const Vec2& location, int id) {
  touch(TouchPhase::Cancelled, location, id);
}

void Input::key(KeyCode key, bool pressed) {
  Director::getInstance()->getEventDispatcher()->queueKey(key, pressed);
}

void Input::back() {
  // Two separate entries, the press first, since the queue is delivered in the order given.
  key(KeyCode::Back, true);
  key(KeyCode::Back, false);
}

}  // namespace engine
