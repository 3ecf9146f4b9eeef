#include "engine/setup/Backends.h"

#include "engine/audio/Audio.h"
#include "engine/audio/webaudio/WebAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/http/fetch/FetchTransport.h"
#include "engine/render/opengl/GlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/schedule/Scheduler.h"

namespace engine {

// The browser has one choice for each: Web Audio (a run without a page has no sound to keep
// time for), fetch, and WebGL.
AudioBackend& installAudioBackend(bool /*headless*/) {
  auto backend = std::make_unique<WebAudioBackend>();
  AudioBackend& ref = *backend;
  Audio::getInstance().setBackend(std::move(backend));
  return ref;
}

void installHttpClient() {
  HttpClient& client = HttpClient::getInstance();
  client.setTransport(createFetchTransport());
  client.setMainThreadPost(Director::getInstance()->getScheduler()->mainThreadPoster());
}

std::unique_ptr<Renderer> createGlRenderer(
    const std::function<void*(const char*)>& getProcAddress) {
  std::unique_ptr<GlRenderer> renderer = GlRenderer::create(getProcAddress);
  if (renderer) log("render: %s", renderer->description().c_str());
  return renderer;
}

}  // namespace engine
