#pragma once

#include <memory>

#include "engine/render/opengl/GlRenderer.h"

namespace engine {

class SdlOffscreenContext;

// A GL context without a window on screen and the renderer drawing into it, for headless
// frames and screenshots. One per process at a time; it is current on the thread that made it.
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
  OffscreenContext() = default;
  std::unique_ptr<SdlOffscreenContext> _context;
  std::unique_ptr<GlRenderer> _renderer;  // declared last: it goes before its context
};

}  // namespace engine
