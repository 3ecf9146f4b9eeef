#include "engine/setup/Backends.h"

#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/sdl_mixer/SdlMixerAudioBackend.h"
#include "engine/audio/virtual/VirtualAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/http/curl/CurlTransport.h"
#include "engine/setup/Common.h"

namespace engine {

AudioBackend& installAudioBackend(bool headless) {
  if (!headless) {
    std::string error;
    if (auto device = SdlMixerAudioBackend::open(error)) {
      AudioBackend& ref = *device;
      Audio::getInstance().setBackend(std::move(device));
      return ref;
    }
    log("audio: no sound device (%s); sounds only keep time", error.c_str());
  }
  return useVirtualAudio();
}

void installHttpClient() {
  installHttpTransport(createCurlTransport());
}

}  // namespace engine
