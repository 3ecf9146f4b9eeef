/*
 * Runs the frame step and the geometry shared by the ports. Drawing and pointer input both go
 * through areaIn(), so a touch lands on what is seen there; a change to one mapping must be
 * matched in the other. Pacing uses clock(), while the game advances by the Director's interval
 * however long a frame really took.
 */
#include "engine/platform/Platform.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

DrawArea fitDesign(const Size& design, float width, float height) {
  if (design.width <= 0 || design.height <= 0 || width <= 0 || height <= 0) {
    return {0, 0, width, height};
  }
  // The smaller ratio makes both sides fit: a design of 800x600 in 1000x600 gives min(1.25, 1) =
  // 1, so the area is 800x600 with bars of 100 left and right.
  const float scale = std::min(width / design.width, height / design.height);
  DrawArea area;
  area.width = design.width * scale;
  area.height = design.height * scale;
  area.x = (width - area.width) / 2;
  area.y = (height - area.height) / 2;
  return area;
}

namespace {

// The area in a surface of width x height, by the port's choice.
DrawArea areaIn(bool keepAspect, float width, float height) {
  if (!keepAspect) return {0, 0, width, height};
  return fitDesign(Director::getInstance()->getWinSize(), width, height);
}

}  // namespace

Platform::Platform(Application& application) : _application(application) {}

Platform::~Platform() = default;

double Platform::clock() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

GLContextAttrs Platform::beginLaunch() {
  // The application may call setGLContextAttrs() in this hook, so the attributes are read only
  // afterwards.
  _application.initGLContextAttrs();
  return Application::getGLContextAttrs();
}

bool Platform::finishLaunch() {
  return _application.applicationDidFinishLaunching();
}

bool Platform::frame() {
  Director* director = Director::getInstance();
  if (director->isEnded()) return false;
  const double interval =
      director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60;
  // Measured from the start of the frame before, so a slow frame is not made slower still.
  if (_pace && _pace()) {
    // With an interval of 1/60 s and a last frame begun 10 ms ago, about 6.7 ms are left to sleep;
    // after an overrun the wait is negative and the frame starts at once.
    const double wait = _lastFrame + interval - clock();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  }
  _lastFrame = clock();
  // Runs ahead of the step, so input the hook queues is delivered in this same frame.
  if (_beforeFrame) _beforeFrame(director->getTotalTime());
  director->mainLoopStep(static_cast<float>(interval));
  return !director->isEnded();
}

void Platform::surfaceChanged() {
  const Surface s = surface();
  Renderer* renderer = Director::getInstance()->getRenderer();
  renderer->setDrawableSize(s.width, s.height);
  // Whole pixels, from the bottom-left as GL counts them.
  const DrawArea a =
      areaIn(keepsAspect(), static_cast<float>(s.width), static_cast<float>(s.height));
  const int x = static_cast<int>(std::lround(a.x));
  const int w = static_cast<int>(std::lround(a.width));
  const int h = static_cast<int>(std::lround(a.height));
  // Flips the y-down area to GL's origin: height 601 with an area 500 high has a.y = 50.5, rounded
  // to 51, so y = 601 - 51 - 500 = 50.
  const int y = s.height - static_cast<int>(std::lround(a.y)) - h;
  renderer->setViewport(x, y, w, h);
}

Vec2 Platform::toDesign(double x, double y) const {
  return toDesign(surface(), x, y);
}

Vec2 Platform::toDesign(const Surface& s, double x, double y) const {
  const float density = s.density > 0 ? s.density : 1;
  const DrawArea a = areaIn(keepsAspect(), static_cast<float>(s.width) / density,
                            static_cast<float>(s.height) / density);
  const Size& design = Director::getInstance()->getWinSize();
  // An empty surface would otherwise divide by zero below.
  if (a.width <= 0 || a.height <= 0) return {};
  // Design 800x600 kept in aspect on a 2000x1200 surface of density 2: the area is 800x600 at x =
  // 100, and the pointer (500, 150) becomes (400, 450).
  return {static_cast<float>((x - a.x) * design.width / a.width),
          static_cast<float>((a.y + a.height - y) * design.height / a.height)};
}

void Platform::pause() {
  // The flag pairs the callbacks: a second pause(), or a resume() without a pause, does nothing.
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
