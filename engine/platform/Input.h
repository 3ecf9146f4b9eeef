#pragma once

#include "engine/base/Geometry.h"
#include "engine/event/EventDispatcher.h"

namespace engine {

// Input from outside the game (a window, a host's UI thread, a script, autoplay), in design
// points. Any thread: queued, and delivered on the main thread at the start of the next frame
// step, in the order given (a down and an up queued in one frame still make a tap).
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
