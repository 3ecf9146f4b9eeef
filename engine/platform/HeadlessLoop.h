#pragma once

#include <functional>

namespace engine {

class Application;

// Runs the game without a window: fixed steps of the Director's frame interval on the
// virtual clock, as fast as the machine allows.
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
  bool _background = false;
};

}  // namespace engine
