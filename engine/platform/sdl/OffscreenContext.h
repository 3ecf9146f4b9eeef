#pragma once

#include <memory>

#include "engine/render/opengl/GlRenderer.h"

namespace engine {

// A GL context without a window on screen (SDL's offscreen video driver: EGL with Mesa's
// software rasteriser) and the renderer drawing into it, for headless frames and screenshots.
// One per process at a time; it is current on the thread that made it.
class OffscreenContext {
 public:
  // Null, with a log line saying why, when no context can be had: callers keep the
  // NullRenderer then.
  static std::unique_ptr<OffscreenContext> create(int width = 1024, int height = 614);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  GlRenderer& renderer() { return *_renderer; }
  // Makes this context current again after something else (SDL's own renderer) took over.
  void makeCurrent();

 private:
  struct State;
  explicit OffscreenContext(std::unique_ptr<State> state);
  std::unique_ptr<State> _state;
  std::unique_ptr<GlRenderer> _renderer;
};

}  // namespace engine
