/*
 * Steps the Director through Platform::frame() in plain loops, bounded by game time or by a frame
 * count, and hands back how many frames ran.
 */
#include "engine/platform/HeadlessLoop.h"

#include "engine/base/Geometry.h"
#include "engine/scene/Director.h"

namespace engine {

HeadlessLoop::HeadlessLoop(Application& application, Surface surface)
    : Platform(application), _surface(surface) {}

bool HeadlessLoop::launch() {
  beginLaunch();
  return finishLaunch();
}

unsigned long HeadlessLoop::runUntil(double seconds) {
  Director* director = Director::getInstance();
  unsigned long frames = 0;
  // A total within kTimeEpsilon of `seconds` counts as reached, so rounding in the summed steps
  // does not add a frame.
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
