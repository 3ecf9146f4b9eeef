#include "engine/setup/Backends.h"

#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/sdl_mixer/SdlMixerAudioBackend.h"
#include "engine/audio/virtual/VirtualAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/http/curl/CurlTransport.h"
#include "engine/render/opengl/GlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/schedule/Scheduler.h"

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
  HttpClient& client = HttpClient::getInstance();
  client.setTransport(createCurlTransport());
  client.setMainThreadPost(Director::getInstance()->getScheduler()->mainThreadPoster());
}

std::unique_ptr<Renderer> createGlRenderer(
    const std::function<void*(const char*)>& getProcAddress) {
  std::unique_ptr<GlRenderer> renderer = GlRenderer::create(getProcAddress);
  if (renderer) log("render: %s", renderer->description().c_str());
  return renderer;
}

}  // namespace engine
