/*
 * Drives the Director with no window: launch() starts the application, then step() advances it,
 * and the two run methods repeat step() and count the frames. Each step hands the Director the
 * same interval, and only a true answer from the pacing predicate makes it wait. The background
 * flag guards the application's callbacks alone; step() does not look at it.
 */
#include "engine/platform/HeadlessLoop.h"

#include <thread>

#include "engine/base/Geometry.h"
#include "engine/platform/Application.h"
#include "engine/scene/Director.h"

namespace engine {

HeadlessLoop::HeadlessLoop(Application& application) : _application(application) {}

bool HeadlessLoop::launch() {
  _application.initGLContextAttrs();
  return _application.applicationDidFinishLaunching();
}

void HeadlessLoop::step() {
  Director* director = Director::getInstance();
  const auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(director->getAnimationInterval()));
  // Measured from the start of the frame before, so a slow frame is not made slower still.
  if (_pace && _pace()) std::this_thread::sleep_until(_lastFrame + interval);
  // Stamped on unpaced frames too, so when pacing starts the wait is measured from the latest
  // frame.
  _lastFrame = std::chrono::steady_clock::now();
  if (_beforeFrame) _beforeFrame(director->getTotalTime());
  director->mainLoopStep(static_cast<float>(director->getAnimationInterval()));
}

unsigned long HeadlessLoop::runUntil(double seconds) {
  Director* director = Director::getInstance();
  unsigned long frames = 0;
  // The epsilon absorbs rounding: sixty steps of 1/60 can sum to just under 1.0 and would
  // otherwise cost a 61st frame.
  while (!director->isEnded() && director->getTotalTime() + kTimeEpsilon < seconds) {
    step();
    ++frames;
  }
  return frames;
}

unsigned long HeadlessLoop::runUntilEnd(unsigned long maxFrames) {
  Director* director = Director::getInstance();
  unsigned long frames = 0;
  while (!director->isEnded() && frames < maxFrames) {
    step();
    ++frames;
  }
  return frames;
}

void HeadlessLoop::enterBackground() {
  if (_background) return;
  _background = true;
  _application.applicationDidEnterBackground();
}

void HeadlessLoop::enterForeground() {
  if (!_background) return;
  _background = false;
  _application.applicationWillEnterForeground();
}

}  // namespace engine
