#pragma once

// Autoplay, for demos, soak runs and content authors: a screen or an activity tells what a
// child who knows the answer would do next, computed from its own state, and a driver (the
// desktop program's --autoplay) feeds that through the real touch input with a child's timing.
//
//   AutoplayGesture KoreanGameX::autoplayGesture(const AutoplayTurn& turn) {
//     if (!_isPlay) return AutoplayGesture::wait();
//     Node* tile = turn.mistake ? aWrongTile() : theRightTile();  // a wrong one if there is one
//     return AutoplayGesture::drag(worldPointOf(tile), worldPointOf(target));
//   }
//
// Points are in design coordinates (origin bottom-left), as a finger would touch them. Answer
// with the gesture that is possible right now; while nothing is (an animation runs, a sound
// must finish first) answer wait, and the driver asks again a little later.

#include <utility>
#include <vector>

#include "engine/base/Geometry.h"

struct AutoplayGesture {
  enum class Kind { Wait, Tap, Drag };
  Kind kind = Kind::Wait;
  // Tap: one point. Drag: the finger goes down on the first point, passes through the others
  // in order at an even speed and is lifted on the last.
  std::vector<engine::Vec2> path;
  float duration = 0;  // Drag: seconds from down to up

  static AutoplayGesture wait() { return {}; }
  static AutoplayGesture tap(const engine::Vec2& point) { return {Kind::Tap, {point}, 0}; }
  static AutoplayGesture drag(const engine::Vec2& from, const engine::Vec2& to,
                              float seconds = 0.5f) {
    return {Kind::Drag, {from, to}, seconds};
  }
  static AutoplayGesture drag(std::vector<engine::Vec2> path, float seconds = 0.5f) {
    return {Kind::Drag, std::move(path), seconds};
  }
};

// What the driver hands over with each question.
struct AutoplayTurn {
  // Make a wrong choice this time if the screen offers one (--autoplay-mistakes P sets this
  // with probability P). Gestures that are not a choice ignore it.
  bool mistake = false;
  // Uniform in [0, 1), drawn by the driver, for things done "now and then" (a story page taps
  // a friend when it is below some bound), so that a seeded run repeats.
  float chance = 0;
};

// Implemented by the main layer of a screen (and by every activity of the course, through
// KoreanFormat). The driver asks the running scene's main layer.
class AutoplaySource {
 public:
  virtual ~AutoplaySource() = default;
  virtual AutoplayGesture autoplayGesture(const AutoplayTurn& turn) = 0;
  // The screen's autoplayed story is over (the course came back to its opening): the run ends.
  virtual bool autoplayFinished() const { return false; }
};
