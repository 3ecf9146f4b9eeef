#pragma once

namespace engine {

// What the rendering context is asked for; the windowed platform reads it when it creates
// the context.
struct GLContextAttrs {
  int red = 8;
  int green = 8;
  int blue = 8;
  int alpha = 8;
  int depth = 24;
  int stencil = 8;
  int multisamplingCount = 0;
};

// The game's entry points. The platform loops (headless, windowed) create nothing of the
// game: they call these at the moments named.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The application constructed last and not yet destroyed, or null.
  static Application* getInstance();

  static void setGLContextAttrs(const GLContextAttrs& attrs);
  static GLContextAttrs getGLContextAttrs();

  // Before the rendering context exists.
  virtual void initGLContextAttrs() {}
  // The engine is ready; false aborts the launch.
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}
};

}  // namespace engine
