#pragma once

#include <functional>
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/render/Renderer.h"

namespace engine {

// The one place that knows every backend and picks among them; no backend library knows
// another. A program calls these at start, before the game runs.

// The sound device (sdl_mixer) unless headless, and the virtual backend when the device does
// not open (a log line says why). Returns the backend now in use.
AudioBackend& installAudioBackend(bool headless);

class AudioDeviceOpener;
// Desktop: the sound device (sdl_mixer) opened on a worker; once open it takes over what plays
// on the current backend (AudioDeviceOpener). Call once the window is up: SDL's subsystems must
// not be started from two threads at once.
std::unique_ptr<AudioDeviceOpener> startAudioDevice();

// The process's HTTP client sends through libcurl and delivers completions on the Director's
// main-thread queue.
void installHttpClient();

// Database files (engine/store) open through SQLite.
void installDatabase();

// The OpenGL renderer for the current context (a WindowLoop's renderer factory). Null, with
// a log line, when the context lacks what it needs.
std::unique_ptr<Renderer> createGlRenderer(const std::function<void*(const char*)>& getProcAddress);

}  // namespace engine
