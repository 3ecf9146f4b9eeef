#pragma once

#include <SDL2/SDL.h>

#include <functional>

namespace engine {

// What a GL context is asked for: bits per channel, depth, stencil, multisampling.
struct GlAttributes {
  int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisamplingCount = 0;
};

// A context for the window: OpenGL ES 2.0 first (what the phone has), else a desktop
// context, whose same calls the renderer sticks to. Null with SDL's reason in the log.
SDL_GLContext createSdlGlContext(SDL_Window* window, const GlAttributes& attributes);
// Sets the attributes SDL applies to the next window it creates.
void applySdlGlAttributes(const GlAttributes& attributes, bool es);
// Resolves GL entry points of the current context by name.
std::function<void*(const char*)> sdlGlProcAddress();

}  // namespace engine
