#include "engine/platform/HeadlessLoop.h"

#include <thread>

#include "engine/base/Geometry.h"
#include "engine/scene/Director.h"

namespace engine {

HeadlessLoop::HeadlessLoop(Application& application, Surface surface)
    : Platform(application), _surface(surface) {}

bool HeadlessLoop::launch() {
  beginLaunch();
  return finishLaunch();
}

void HeadlessLoop::step() {
  Director* director = Director::getInstance();
  // Measured from the start of the frame before, so a slow frame is not made slower still.
  if (_pace && _pace()) {
    const double wait = _lastFrame + director->getAnimationInterval() - clock();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  }
  _lastFrame = clock();
  frame();
}

unsigned long HeadlessLoop::runUntil(double seconds) {
  Director* director = Director::getInstance();
  unsigned long frames = 0;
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

}  // namespace engine
