#include "engine/setup/Backends.h"

#include "engine/audio/Audio.h"
#include "engine/audio/webaudio/WebAudioBackend.h"
#include "engine/http/fetch/FetchTransport.h"
#include "engine/setup/Common.h"

namespace engine {

// The browser has one choice for each: Web Audio (a run without a page has no sound to keep
// time for) and fetch; WebGL's renderer is made as on the desktop (setup/Common.cpp).
AudioBackend& installAudioBackend(bool /*headless*/) {
  auto backend = std::make_unique<WebAudioBackend>();
  AudioBackend& ref = *backend;
  Audio::getInstance().setBackend(std::move(backend));
  return ref;
}

void installHttpClient() {
  installHttpTransport(createFetchTransport());
}

}  // namespace engine
