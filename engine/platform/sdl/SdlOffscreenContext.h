#pragma once

#include <functional>
#include <memory>

namespace engine {

// A GL context without a window on screen (SDL's offscreen video driver: EGL with Mesa's
// software rasteriser), for headless frames and screenshots. It knows no renderer: whoever
// makes one hands it getProcAddress(). One per process at a time; it is current on the
// thread that made it.
class SdlOffscreenContext {
 public:
  // Null, with a log line saying why, when no context can be had.
  static std::unique_ptr<SdlOffscreenContext> create(int width = 1024, int height = 614);
  ~SdlOffscreenContext();
  SdlOffscreenContext(const SdlOffscreenContext&) = delete;
  SdlOffscreenContext& operator=(const SdlOffscreenContext&) = delete;

  // Resolves GL entry points of this context by name.
  std::function<void*(const char*)> getProcAddress() const;
  // Pixels of the surface frames are drawn into.
  void getDrawableSize(int& width, int& height) const;
  // Makes this context current again after something else (SDL's own renderer) took over.
  void makeCurrent();

 private:
  struct State;
  explicit SdlOffscreenContext(std::unique_ptr<State> state);
  std::unique_ptr<State> _state;
};

}  // namespace engine
