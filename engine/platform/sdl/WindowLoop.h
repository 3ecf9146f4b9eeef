#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"

namespace engine {

struct WindowOptions {
  std::string title;  // the window's caption
  int width = 1024;  // window size at start, in pixels
  int height = 614;
};

// Plays the game in a desktop window (SDL2): a GL context with the application's context
// attributes, the design area at its own aspect in the middle of the window with black bars
// around it (a window can take any shape), drawn at the screen's own pixels on a dense screen,
// frames paced at the Director's interval. Mouse = touch 0, through the same fit; Escape and
// Backspace = the back key; F11 toggles full screen; minimising or hiding the window and
// bringing it back call the application's background and foreground callbacks; closing the
// window ends the Director.
class WindowLoop : public Platform {
 public:
  // Makes the renderer for the GL context the loop has just made current; getProcAddress
  // resolves the context's entry points by name. Null when the context will not do.
  using RendererFactory = std::function<std::unique_ptr<Renderer>(
      const std::function<void*(const char*)>& getProcAddress)>;

  WindowLoop(Application& application, RendererFactory makeRenderer);
  ~WindowLoop();
  WindowLoop(const WindowLoop&) = delete;
  WindowLoop& operator=(const WindowLoop&) = delete;

  // initGLContextAttrs, the window and its renderer (installed in the Director), then
  // applicationDidFinishLaunching, then the first scene presented as it was built (game time
  // 0, before the first step). False with a log line when there is no window or the
  // application declines; the Director keeps its NullRenderer then.
  bool launch(const WindowOptions& options = WindowOptions());
  // Frames until the Director ends (window closed, or the game ends it). Returns 0.
  int run();
  // One frame: pending window events, a Director step, the picture shown. False once the
  // Director has ended.
  bool step();

  // Called right after each frame is put on the screen (an unchanged frame is not presented
  // again), before the wait for the next frame.
  void setPresented(std::function<void()> presented) { _presented = std::move(presented); }

  // The renderer found it cannot draw in the window's context: the Director has ended, and
  // the run should end with an error.
  bool failed() const;
  // Null before launch.
  Renderer* renderer() const;
  // Resizes the window (pixels); the design area keeps its aspect in it.
  void setWindowSize(int width, int height);
  // Full screen on the window's display, or back to the window (F11).
  void toggleFullScreen();
  bool isFullScreen() const;

  // The window's drawable, and its pixels per window pixel; before launch, nothing.
  Surface surface() const override;
  // SDL's performance counter.
  double clock() const override;

 protected:
  bool keepsAspect() const override { return true; }

 private:
  // A mouse position in window pixels as a design point.
  Vec2 pointer(int x, int y) const;
  struct State;
  RendererFactory _makeRenderer;
  std::unique_ptr<State> _state;
  std::function<void()> _presented;
};

}  // namespace engine
