#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "engine/base/Geometry.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"

namespace engine {

// A port whose frames a host drives from its own threads, as a phone's activity drives the
// game: its GL thread makes the surface, draws each frame and lets the surface go, and is the
// engine's main thread; its UI thread sends touches and the back key; pause and resume come on
// the GL thread (a phone's host queues them there). The design area fills the surface (exact
// fit).
class HostLoop : public Platform {
 public:
  // What draws on a surface: a rendering context, current on the GL thread, and its renderer.
  // It takes the context with it when it goes.
  class Context {
   public:
    virtual ~Context() = default;
    virtual Renderer& renderer() = 0;
  };
  // The context of a new surface of that size in pixels (on a phone it comes with the surface;
  // on the desktop an offscreen one is made); null when there is none: the game then runs and
  // draws nothing.
  using ContextFactory = std::function<std::unique_ptr<Context>(int width, int height)>;

  // Touch actions, numbered as the host's motion events number them.
  enum TouchAction : int { Down = 0, Up = 1, Move = 2, Cancel = 3, PointerDown = 5, PointerUp = 6 };

  HostLoop(Application& application, ContextFactory makeContext);
  ~HostLoop() override;

  // The host's last surface; nothing before the first one.
  Surface surface() const override;

  // GL thread. A surface of that size: its context and renderer; the first one launches the
  // application (false when it declines).
  bool surfaceCreated(int width, int height);
  // One frame; false once the game has ended (the host finishes its activity then).
  bool drawFrame();
  // The surface is gone, and its context with it: nothing is drawn until the next one, which
  // uploads every picture again as it is drawn.
  void surfaceDestroyed();
  // The renderer of the current surface, or null.
  Renderer* renderer() const;

  // Any thread: a touch at a pixel of the surface (y down), in design points on its way to the
  // next frame. Actions not listed, and touches while there is no surface, are dropped.
  void touch(int action, int id, float x, float y);
  // Any thread: the back key, pressed and released.
  void back();

 private:
  ContextFactory _makeContext;
  std::unique_ptr<Context> _context;  // GL thread only
  bool _launched = false;
  mutable std::mutex _viewMutex;  // the surface touch() maps through, from any thread
  Surface _surface;
  bool _touchable = false;  // a surface, and the game launched on it
};

}  // namespace engine
