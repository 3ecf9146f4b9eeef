#include "engine/platform/Platform.h"

#include <chrono>

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

Platform::Platform(Application& application) : _application(application) {}

Platform::~Platform() = default;

double Platform::clock() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

GLContextAttrs Platform::beginLaunch() {
  _application.initGLContextAttrs();
  return Application::getGLContextAttrs();
}

bool Platform::finishLaunch() {
  return _application.applicationDidFinishLaunching();
}

bool Platform::frame() {
  Director* director = Director::getInstance();
  if (director->isEnded()) return false;
  if (_beforeFrame) _beforeFrame(director->getTotalTime());
  const double interval =
      director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60;
  director->mainLoopStep(static_cast<float>(interval));
  return !director->isEnded();
}

void Platform::surfaceChanged() {
  const Surface s = surface();
  Director::getInstance()->getRenderer()->setDrawableSize(s.width, s.height);
}

void Platform::pause() {
  if (_paused) return;
  _paused = true;
  _application.applicationDidEnterBackground();
}

void Platform::resume() {
  if (!_paused) return;
  _paused = false;
  _application.applicationWillEnterForeground();
}

}  // namespace engine
