#pragma once

// The platform contract: what every port of the engine supplies, and what it calls.
//
// A port owns the surface the game draws on, the clock, the input and the app's life; the
// engine owns everything else. The headless runner (HeadlessLoop), the desktop window
// (sdl/WindowLoop), the web page (web/WebLoop) and a host activity that drives the game over
// JNI (jni/HostLoop) are ports. A new one derives from Platform, and
//
// supplies
//   surface()              the drawable size in pixels, and its density
//   clock()                steady seconds, to pace frames by (game time is the Director's own)
//   the asset reader       FileUtils::setAssetReader, before launch (a folder: setSearchRoot)
//   the writable folder    FileUtils::setWritablePath, a real folder, before launch
//
// calls, in this order
//   beginLaunch()          the context attributes the application asks for; the port then
//                          makes its surface and a renderer for it (Director::setRenderer)
//   finishLaunch()         the application's first scene
//   frame()                once a frame, on the thread that draws (the main thread): input
//                          queued since the last frame, then one step of the Director
//   surfaceChanged()       whenever the surface's size or density changed, and once it exists;
//                          a port whose surface takes any shape (a desktop window) keeps the
//                          design's aspect there (keepsAspect), the others stretch the design
//                          area over the whole surface, as on a phone's screen
//   toDesign()             for every pointer position, so that input lands where it is drawn
//   pause(), resume()      the app goes to the background, and comes back
//   engine::Input          touches and the back key, from any thread (Input.h)
//
// and has its backends (sound, HTTP, renderer) chosen in engine/setup, where the engine's own
// parts are chosen too: no other code names a platform.

#include <functional>

#include "engine/base/Geometry.h"
#include "engine/platform/Application.h"

namespace engine {

// What the game draws on.
struct Surface {
  int width = 0;  // drawable pixels
  int height = 0;
  float density = 1;  // drawable pixels per pixel of the platform's own (2 on a dense screen)
};

// Where the design area goes in a surface (any unit, y down from the top-left corner).
struct DrawArea {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};
// The design area scaled to fit at its own aspect and centred; bars (letterbox or pillarbox)
// fill the rest.
DrawArea fitDesign(const Size& design, float width, float height);

class Platform {
 public:
  explicit Platform(Application& application);
  virtual ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // What the port supplies.
  virtual Surface surface() const = 0;
  // Seconds of a steady clock.
  virtual double clock() const;

  // What the port calls (the thread that draws, unless said otherwise).
  // initGLContextAttrs; the attributes the surface is to be made with.
  GLContextAttrs beginLaunch();
  // applicationDidFinishLaunching; its answer.
  bool finishLaunch();
  // One frame: the pacing, the before-frame hook, then one step of the Director's interval
  // (input queued since the last frame is delivered first). False, doing nothing, once the
  // Director has ended.
  bool frame();
  // The renderer draws into the surface as it is now.
  void surfaceChanged();
  // The app goes to the background / comes back: the application's callbacks, once each.
  void pause();
  void resume();
  bool isPaused() const { return _paused; }

  // Called before every frame step with the game time it starts from (the automation's script
  // and input).
  void setBeforeFrame(std::function<void(double time)> beforeFrame) {
    _beforeFrame = std::move(beforeFrame);
  }
  // Asked before every frame; while it holds, a frame takes at least its interval of the
  // clock, so a game that outruns real time waits for something outside it (the network) as
  // long as a device would. Ports that pace every frame need none.
  void setPaceToRealTime(std::function<bool()> pace) { _pace = std::move(pace); }

 protected:
  Application& application() const { return _application; }
  // True: the design area keeps its aspect in the surface, black bars around it.
  virtual bool keepsAspect() const { return false; }
  // A pointer position in the port's own pixels (surface pixels / density; y down from the
  // top-left) as a design point (y up), through the area the game is drawn in. Outside the
  // picture (on a bar) it lies outside the design area.
  Vec2 toDesign(double x, double y) const;
  // The same through the surface given (one the port took under its own lock).
  Vec2 toDesign(const Surface& surface, double x, double y) const;

 private:
  Application& _application;
  std::function<void(double)> _beforeFrame;
  std::function<bool()> _pace;
  double _lastFrame = 0;  // clock() at the start of the last frame
  bool _paused = false;
};

}  // namespace engine
