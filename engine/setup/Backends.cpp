/*
 * Connects the engine's audio, HTTP and database hooks to SDL_mixer, libcurl and SQLite. Sound is
 * either installed at once, with a virtual backend to fall back on, or opened in the background
 * while the current backend carries on.
 */
#include "engine/setup/Backends.h"

#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/sdl_mixer/SdlMixerAudioBackend.h"
#include "engine/audio/virtual/VirtualAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/http/curl/CurlTransport.h"
#include "engine/scene/Director.h"
#include "engine/schedule/Scheduler.h"
#include "engine/setup/AudioDeviceOpener.h"
#include "engine/setup/Common.h"
#include "engine/store/sqlite/SqliteDatabase.h"

namespace engine {

AudioBackend& installAudioBackend(bool headless) {
  if (!headless) {
    std::string error;
    if (auto device = SdlMixerAudioBackend::open(error)) {
      // Taken before the move below, after which `device` can no longer be dereferenced.
      AudioBackend& ref = *device;
      Audio::getInstance().setBackend(std::move(device));
      return ref;
    }
    warn("audio: no sound device (%s); sounds only keep time", error.c_str());
  }
  // Reached both when headless and when the device did not open; only the second case is logged.
  return useVirtualAudio();
}

std::unique_ptr<AudioDeviceOpener> startAudioDevice() {
  return std::make_unique<AudioDeviceOpener>(
      [](std::string& error) -> std::unique_ptr<AudioBackend> {
        return SdlMixerAudioBackend::open(error);
      },
      Director::getInstance()->getScheduler()->mainThreadPoster());
}

void installHttpClient() {
  installHttpTransport(createCurlTransport());
}

void installDatabase() {
  setDatabaseOpener(openSqliteDatabase);
}

}  // namespace engine
