#pragma once

// --autoplay: plays like a child who knows the answers. Each screen (its main layer, an
// AutoplaySource) says what the next gesture is; the driver performs it through the same touch
// input as a finger, with a child's pauses between gestures, and makes a wrong choice now and
// then when asked to.

#include <random>

#include "Classes/app/Autoplay.h"

namespace engine {
class Scene;
}

namespace desktop {

class Autoplayer {
 public:
  // Pause between two gestures, and how long a tap holds the finger down.
  static constexpr double kMinPause = 0.4;
  static constexpr double kMaxPause = 0.8;
  static constexpr double kTapHold = 0.1;
  // A child looks at a new screen for a moment before touching it.
  static constexpr double kLookAtNewScreen = 1.0;

  // mistakes: probability of a wrong choice per answer; seed repeats a run.
  void start(double mistakes, unsigned seed);
  bool active() const { return _active; }

  // Before every frame step: moves the finger of the gesture underway, or asks the running
  // screen for the next one when the pause is over.
  void beforeFrame(double time);
  // The running screen said its story is over.
  bool finished() const { return _finished; }

 private:
  AutoplaySource* source() const;
  engine::Scene* _scene = nullptr;  // the running scene last seen, only compared
  void begin(const AutoplayGesture& gesture, double time);
  // Where the finger is `elapsed` seconds into the drag.
  engine::Vec2 dragPoint(double elapsed) const;
  double pause();

  bool _active = false;
  bool _finished = false;
  double _mistakes = 0;
  std::mt19937 _random;
  double _nextAsk = 0;
  bool _down = false;
  AutoplayGesture _gesture;
  double _gestureStart = 0;
};

}  // namespace desktop
