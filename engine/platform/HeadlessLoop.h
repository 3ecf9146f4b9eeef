#pragma once

#include "engine/platform/Platform.h"

namespace engine {

// Runs the game without a window: fixed steps of the Director's frame interval on the
// virtual clock, as fast as the machine allows, except while the pacing predicate holds
// (setPaceToRealTime). Its surface is the offscreen one the program draws screenshots in, if
// any.
class HeadlessLoop : public Platform {
 public:
  explicit HeadlessLoop(Application& application, Surface surface = {1024, 614, 1});

  Surface surface() const override { return _surface; }

  // initGLContextAttrs, then applicationDidFinishLaunching; its answer.
  bool launch();
  // One frame.
  void step() { frame(); }
  // Frames until the game time reaches `seconds` or the Director ends; the frames run.
  unsigned long runUntil(double seconds);
  // Frames until the Director ends, at most `maxFrames`.
  unsigned long runUntilEnd(unsigned long maxFrames);

  // The app goes to the background / comes back: the application's callbacks, once each.
  void enterBackground() { pause(); }
  void enterForeground() { resume(); }
  bool isInBackground() const { return isPaused(); }

 private:
  Surface _surface;
};

}  // namespace engine
