#pragma once

#include <chrono>
#include <functional>

namespace engine {

class Application;

// Runs the game without a window: fixed steps of the Director's frame interval on the
// virtual clock, as fast as the machine allows, except while the pacing predicate holds: then
// a frame takes at least its interval of real time, so the game waits for something outside
// it (the network) as long as a device would.
class HeadlessLoop {
 public:
  explicit HeadlessLoop(Application& application);

  // initGLContextAttrs, then applicationDidFinishLaunching; its answer.
  bool launch();
  // Called before every frame step, with the game time the step starts from: the place to
  // inject input.
  void setBeforeFrame(std::function<void(double time)> beforeFrame) {
    _beforeFrame = std::move(beforeFrame);
  }
  // Asked before every frame; true keeps that frame to the wall clock.
  void setPaceToRealTime(std::function<bool()> pace) { _pace = std::move(pace); }
  // One frame.
  void step();
  // Frames until the game time reaches `seconds` or the Director ends; the frames run.
  unsigned long runUntil(double seconds);
  // Frames until the Director ends, at most `maxFrames`.
  unsigned long runUntilEnd(unsigned long maxFrames);

  // The app goes to the background / comes back: the application's callbacks, once each.
  void enterBackground();
  void enterForeground();
  bool isInBackground() const { return _background; }

 private:
  Application& _application;
  std::function<void(double)> _beforeFrame;
  std::function<bool()> _pace;
  std::chrono::steady_clock::time_point _lastFrame;
  bool _background = false;
};

}  // namespace engine
