/*
 * Chooses the pixel format and API of a GL context made through SDL. The window takes its format
 * when it is created, so the order is applySdlGlAttributes() with es true, then the window, then
 * createSdlGlContext().
 */
#include "engine/platform/sdl/SdlGl.h"

#include "engine/base/Log.h"

namespace engine {

void applySdlGlAttributes(const GlAttributes& a, bool es) {
  // SDL keeps attributes between calls. Without the reset, the desktop retry would still ask for
  // the ES 2.0 profile set by the first attempt.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, a.red);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, a.green);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, a.blue);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a.alpha);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, a.depth);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, a.stencil);
  // A count of 4 asks for one multisample buffer with 4 samples; 0 switches both off.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, a.multisamplingCount > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, a.multisamplingCount);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  if (es) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  }
}

SDL_GLContext createSdlGlContext(SDL_Window* window, const GlAttributes& attributes) {
  // The window was made with the ES attributes; a desktop context is the fallback.
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    log("render: no OpenGL ES 2.0 context (%s); trying desktop OpenGL", SDL_GetError());
    applySdlGlAttributes(attributes, false);
    context = SDL_GL_CreateContext(window);
  }
  if (!context) warn("render: no OpenGL context: %s", SDL_GetError());
  return context;
}

std::function<void*(const char*)> sdlGlProcAddress() {
  return [](const char* name) { return SDL_GL_GetProcAddress(name); };
}

}  // namespace engine
