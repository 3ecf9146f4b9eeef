#pragma once

#include "engine/base/Geometry.h"
#include "engine/event/EventDispatcher.h"

namespace engine {

// Input from outside the game (a window, a script, a test) handed to the Director's event
// dispatcher at once, in design points. Call between frame steps.
class Input {
 public:
  static void touchDown(const Vec2& location, int id = 0);
  static void touchMove(const Vec2& location, int id = 0);
  static void touchUp(const Vec2& location, int id = 0);
  static void touchCancel(const Vec2& location, int id = 0);
  static void key(KeyCode key, bool pressed);
  // The back key pressed and released.
  static void back();
};

}  // namespace engine
