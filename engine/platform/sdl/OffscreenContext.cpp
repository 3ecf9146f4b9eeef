/*
 * Builds an SDL video driver, a hidden window, a GL context and a renderer, in that order, since
 * each needs the one before. State holds the SDL handles from the start, so an early return from
 * create() releases whatever exists by then.
 */
#include "engine/platform/sdl/OffscreenContext.h"

#include <SDL2/SDL.h>

#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlGl.h"

namespace engine {

// Teardown runs in reverse of creation and skips what was not reached.
struct OffscreenContext::State {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool ownsVideo = false;
  ~State() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height) {
  auto state = std::make_unique<State>();
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    // Only for this start: a windowed program that already runs video keeps its driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      log("render: no offscreen video: %s", SDL_GetError());
      return nullptr;
    }
    // Set only after a successful start, so the destructor never shuts down video that another
    // part of the program started.
    state->ownsVideo = true;
  }
  const GlAttributes attributes;
  // Must come before the window, whose pixel format SDL chooses from these attributes.
  applySdlGlAttributes(attributes, true);
  state->window =
      SDL_CreateWindow("offscreen", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!state->window) {
    log("render: no offscreen surface: %s", SDL_GetError());
    return nullptr;
  }
  state->context = createSdlGlContext(state->window, attributes);
  // createSdlGlContext has already logged the reason.
  if (!state->context) return nullptr;
  SDL_GL_MakeCurrent(state->window, state->context);
  std::unique_ptr<GlRenderer> renderer = createSdlGlRenderer(state->window);
  if (!renderer) return nullptr;
  std::unique_ptr<OffscreenContext> out(new OffscreenContext(std::move(state)));
  out->_renderer = std::move(renderer);
  return out;
}

OffscreenContext::OffscreenContext(std::unique_ptr<State> state) : _state(std::move(state)) {}

void OffscreenContext::makeCurrent() {
  SDL_GL_MakeCurrent(_state->window, _state->context);
}

// The renderer goes before the context it draws into.
OffscreenContext::~OffscreenContext() {
  _renderer.reset();
}

}  // namespace engine
