/*
 * Builds a hidden SDL window with a GL context for drawing without a screen. create() starts video
 * if nobody has, then makes the window and the context, and leaves the context current. Each step
 * is recorded in State at once, so an early return undoes just what was done.
 */
#include "engine/platform/sdl/SdlOffscreenContext.h"

#include <SDL2/SDL.h>

#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlGl.h"

namespace engine {

// Teardown runs in reverse order of creation: the context goes before its window, and the window
// before the video subsystem. ownsVideo stays false when video was already running, which leaves
// it up for its other users.
struct SdlOffscreenContext::State {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool ownsVideo = false;
  ~State() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

std::unique_ptr<SdlOffscreenContext> SdlOffscreenContext::create(int width, int height) {
  auto state = std::make_unique<State>();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    // Only for this start: a windowed program that already runs video keeps its driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      warn("render: no offscreen video: %s", SDL_GetError());
      return nullptr;
    }
    state->ownsVideo = true;
  }
  const GlAttributes attributes;
  applySdlGlAttributes(attributes, true);
  state->window =
      SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!state->window) {
    warn("render: no offscreen surface: %s", SDL_GetError());
    return nullptr;
  }
  state->context = createSdlGlContext(state->window, attributes);
  if (!state->context) return nullptr;
  SDL_GL_MakeCurrent(state->window, state->context);
  return std::unique_ptr<SdlOffscreenContext>(new SdlOffscreenContext(std::move(state)));
}

SdlOffscreenContext::SdlOffscreenContext(std::unique_ptr<State> state) : _state(std::move(state)) {}

// Defined here, where State is complete, because unique_ptr needs the full type to delete it.
SdlOffscreenContext::~SdlOffscreenContext() = default;

std::function<void*(const char*)> SdlOffscreenContext::getProcAddress() const {
  return sdlGlProcAddress();
}

void SdlOffscreenContext::getDrawableSize(int& width, int& height) const {
  SDL_GL_GetDrawableSize(_state->window, &width, &height);
}

void SdlOffscreenContext::makeCurrent() {
  SDL_GL_MakeCurrent(_state->window, _state->context);
}

}  // namespace engine
