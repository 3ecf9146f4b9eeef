#include "engine/platform/sdl/WindowLoop.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/Input.h"
#include "engine/platform/sdl/SdlGl.h"
#include "engine/scene/Director.h"

namespace engine {

struct WindowLoop::State {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<Renderer> renderer;
  bool ownsVideo = false;
  bool mouseDown = false;
  bool failed = false;
  uint64_t nextFrame = 0;  // performance-counter tick the next frame is due

  ~State() {
    if (renderer && Director::getInstance()->getRenderer() == renderer.get()) {
      Director::getInstance()->setRenderer(nullptr);
    }
    renderer.reset();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Puts the frame just drawn on the screen, unless the renderer left it undrawn.
  void present(const std::function<void()>& presented) {
    if (!renderer->framePresented()) return;
    SDL_GL_SwapWindow(window);
    if (presented) presented();
  }
};

WindowLoop::WindowLoop(Application& application, RendererFactory makeRenderer)
    : Platform(application), _makeRenderer(std::move(makeRenderer)) {}

WindowLoop::~WindowLoop() = default;

bool WindowLoop::failed() const {
  return _state && _state->failed;
}

Renderer* WindowLoop::renderer() const {
  return _state ? _state->renderer.get() : nullptr;
}

void WindowLoop::setWindowSize(int width, int height) {
  if (_state) SDL_SetWindowSize(_state->window, width, height);
}

Surface WindowLoop::surface() const {
  Surface s;
  if (!_state) return s;
  int windowWidth = 0, windowHeight = 0;
  SDL_GetWindowSize(_state->window, &windowWidth, &windowHeight);
  SDL_GL_GetDrawableSize(_state->window, &s.width, &s.height);
  if (windowWidth > 0) s.density = static_cast<float>(s.width) / static_cast<float>(windowWidth);
  return s;
}

Vec2 WindowLoop::pointer(int x, int y) const {
  return toDesign(x + 0.5, y + 0.5);  // the middle of the window pixel
}

bool WindowLoop::isFullScreen() const {
  return _state && (SDL_GetWindowFlags(_state->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                       SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void WindowLoop::toggleFullScreen() {
  if (!_state) return;
  if (SDL_SetWindowFullscreen(_state->window, isFullScreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) !=
      0) {
    warn("window: no full screen: %s", SDL_GetError());
  }
  surfaceChanged();
}

double WindowLoop::clock() const {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

bool WindowLoop::launch(const WindowOptions& options) {
  const GLContextAttrs a = beginLaunch();
  auto state = std::make_unique<State>();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      warn("window: no video: %s", SDL_GetError());
      return false;
    }
    state->ownsVideo = true;
  }
  const GlAttributes attributes{
      a.red, a.green, a.blue, a.alpha, a.depth, a.stencil, a.multisamplingCount};
  applySdlGlAttributes(attributes, true);
  state->window = SDL_CreateWindow(
      options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
      options.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!state->window) {
    warn("window: cannot open: %s", SDL_GetError());
    return false;
  }
  state->context = createSdlGlContext(state->window, attributes);
  if (!state->context) return false;
  SDL_GL_MakeCurrent(state->window, state->context);
  SDL_GL_SetSwapInterval(0);  // we pace frames ourselves
  if (_makeRenderer) state->renderer = _makeRenderer(sdlGlProcAddress());
  if (!state->renderer) {
    warn("window: no renderer for the window's context");
    return false;
  }
  // A screen where nothing moves is not drawn again: it would burn a core for the same pixels.
  state->renderer->setSkipUnchangedFrames(true);
  Director::getInstance()->setRenderer(state->renderer.get());
  _state = std::move(state);
  surfaceChanged();
  if (!finishLaunch()) {
    warn("window: the application did not launch");
    _state.reset();
    return false;
  }
  surfaceChanged();  // the application has set its design size
  // The first scene as it was built is on the screen before its first step: one that starts
  // from a plain colour (the splash's black) is shown at once, without its pictures.
  Director::getInstance()->drawFrame();
  _state->present(_presented);
  return true;
}

int WindowLoop::run() {
  while (step()) {
  }
  return 0;
}

bool WindowLoop::step() {
  Director* director = Director::getInstance();
  if (!_state || director->isEnded()) return false;
  State& s = *_state;
  // The frame presented last is drawn before the next one is made (its drawing had the wait
  // between the two): presenting to an offscreen surface does not wait for the drawing, and a
  // rasteriser with threads of its own (llvmpipe) would queue frame after frame, each holding
  // its binned triangles.
  s.renderer->finish();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        director->end();
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && !s.mouseDown) {
          s.mouseDown = true;
          Input::touchDown(pointer(e.button.x, e.button.y), 0);
        }
        break;
      case SDL_MOUSEMOTION:
        if (s.mouseDown) Input::touchMove(pointer(e.motion.x, e.motion.y), 0);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && s.mouseDown) {
          s.mouseDown = false;
          Input::touchUp(pointer(e.button.x, e.button.y), 0);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const SDL_Keycode k = e.key.keysym.sym;
        if (e.key.repeat == 0 && (k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK)) {
          Input::key(KeyCode::Back, e.type == SDL_KEYDOWN);
        } else if (k == SDLK_F11 && e.type == SDL_KEYDOWN && e.key.repeat == 0) {
          toggleFullScreen();
        }
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN:
            pause();
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
            s.renderer->redrawNextFrame();
            if (!(SDL_GetWindowFlags(s.window) & SDL_WINDOW_MINIMIZED)) resume();
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            surfaceChanged();
            break;
          case SDL_WINDOWEVENT_CLOSE:
            director->end();
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  if (director->isEnded()) return false;

  frame();
  s.present(_presented);
  if (s.renderer->broken()) {
    warn("window: the renderer cannot draw in this window's context");
    s.failed = true;
    director->end();
    return false;
  }

  // Fixed steps of game time, one per interval of wall time; a late frame does not make the
  // next ones hurry (no catching up in bursts).
  const double interval =
      director->getAnimationInterval() > 0 ? director->getAnimationInterval() : 1.0 / 60;
  const uint64_t frequency = SDL_GetPerformanceFrequency();
  const auto ticks = static_cast<uint64_t>(interval * static_cast<double>(frequency));
  const uint64_t now = SDL_GetPerformanceCounter();
  if (s.nextFrame == 0 || now > s.nextFrame + ticks) s.nextFrame = now;
  s.nextFrame += ticks;
  // One reading per pass: reading the counter twice could see it pass the deadline in between
  // and turn the wait into an unsigned underflow, a sleep of days.
  for (uint64_t t = SDL_GetPerformanceCounter(); t < s.nextFrame; t = SDL_GetPerformanceCounter()) {
    SDL_Delay(static_cast<uint32_t>((s.nextFrame - t) * 1000 / frequency));  // 0 yields
  }
  return !director->isEnded();
}

}  // namespace engine
