/*
 * Ties a host's surface to the engine: each new surface gets a context whose renderer goes to the
 * Director, and the first one also launches the application. The context stays on the GL thread,
 * while the size and the touch flag are shared with other threads under one mutex.
 */
#include "engine/platform/HostLoop.h"

#include "engine/platform/Input.h"
#include "engine/scene/Director.h"

namespace engine {

HostLoop::HostLoop(Application& application, ContextFactory makeContext)
    : Platform(application), _makeContext(std::move(makeContext)) {}

HostLoop::~HostLoop() {
  surfaceDestroyed();
}

Surface HostLoop::surface() const {
  std::lock_guard<std::mutex> lock(_viewMutex);
  return _surface;
}

bool HostLoop::surfaceCreated(int width, int height) {
  Director* director = Director::getInstance();
  surfaceDestroyed();
  // The first context is made with the attributes the application asks for.
  if (!_launched) beginLaunch();
  _context = _makeContext ? _makeContext(width, height) : nullptr;
  {
    // The lock ends with this block because surfaceChanged() calls surface(), which takes the same
    // non-recursive mutex and would deadlock.
    std::lock_guard<std::mutex> lock(_viewMutex);
    _surface = {width, height, 1};
  }
  if (_context) director->setRenderer(&_context->renderer());
  surfaceChanged();
  if (!_launched) {
    _launched = true;
    if (!finishLaunch()) return false;
  }
  // Touches map through the design size from here on, which the launch has set.
  std::lock_guard<std::mutex> lock(_viewMutex);
  _touchable = true;
  return true;
}

bool HostLoop::drawFrame() {
  // Before the first surfaceCreated() this is false too, and no frame runs.
  return _launched && frame();
}

void HostLoop::surfaceDestroyed() {
  {
    std::lock_guard<std::mutex> lock(_viewMutex);
    _surface = Surface();
    _touchable = false;
  }
  if (!_context) return;
  Director* director = Director::getInstance();
  // The Director lets go of the renderer before the context is destroyed, or it would keep a
  // dangling pointer; a renderer set by someone else stays.
  if (director->getRenderer() == &_context->renderer()) director->setRenderer(nullptr);
  _context.reset();
}

Renderer* HostLoop::renderer() const {
  return _context ? &_context->renderer() : nullptr;
}

void HostLoop::touch(int action, int id, float x, float y) {
  Surface now;
  {
    std::lock_guard<std::mutex> lock(_viewMutex);
    // Flag and size are read under one lock, so a touch that passes has the size of a live
    // surface, even if that surface goes while the point is being mapped.
    if (!_touchable) return;
    now = _surface;
  }
  const Vec2 at = toDesign(now, x, y);
  switch (action) {
    case Down:
    case PointerDown:
      Input::touchDown(at, id);
      break;
    case Move:
      Input::touchMove(at, id);
      break;
    case Up:
    case PointerUp:
      Input::touchUp(at, id);
      break;
    case Cancel:
      Input::touchCancel(at, id);
      break;
    default:
      break;
  }
}

void HostLoop::back() {
  Input::back();
}

}  // namespace engine
