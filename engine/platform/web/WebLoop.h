#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"

namespace engine {

// Plays the game on a page's canvas (emscripten's html5 API): a WebGL 1 context with the
// application's context attributes (the stencil buffer clipping needs), one fixed game step
// per frame of the browser's requestAnimationFrame at most once per Director interval, the
// design area stretched over the canvas (the page keeps its aspect, letterboxing the canvas
// in the window). Mouse and touch are touches, the first finger id 0, every position taken
// against the canvas wherever the event was heard (a drag's moves and release come from the
// window); Escape, Backspace and the browser's back are the back key; the page hidden and
// shown again are the background and foreground callbacks.
class WebLoop : public Platform {
 public:
  // Makes the renderer for the WebGL context the loop has just made current.
  using RendererFactory = std::function<std::unique_ptr<Renderer>(
      const std::function<void*(const char*)>& getProcAddress)>;

  WebLoop(Application& application, RendererFactory makeRenderer);
  ~WebLoop();
  WebLoop(const WebLoop&) = delete;
  WebLoop& operator=(const WebLoop&) = delete;

  // initGLContextAttrs, the context on the canvas (a CSS selector) and its renderer
  // (installed in the Director), the input callbacks, then applicationDidFinishLaunching.
  // False with a log line when WebGL is missing or the application declines.
  bool launch(const std::string& canvas = "#canvas");
  // Asked after every step; true ends the loop (the automation's end of run).
  void setShouldEnd(std::function<bool()> shouldEnd) { _shouldEnd = std::move(shouldEnd); }
  // Starts the browser's frame loop and returns at once; `ended` runs after the last frame
  // (the Director ended or shouldEnd said so).
  void run(std::function<void()> ended);

  // Null before launch.
  Renderer* renderer() const;

  // The canvas's drawable, and its pixels per CSS pixel; before launch, nothing.
  Surface surface() const override;

  // One frame of the browser's loop; false once the loop is over.
  bool frameFromBrowser(double now);
  // A position in the page's CSS pixels (an event's client coordinates) as a design point.
  Vec2 pointer(double clientX, double clientY) const;

  struct State;

 private:
  RendererFactory _makeRenderer;
  std::unique_ptr<State> _state;
  std::function<bool()> _shouldEnd;
  std::function<void()> _ended;
};

}  // namespace engine
