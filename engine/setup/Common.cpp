/*
 * Holds setup steps shared by different backend choices: wiring the HTTP client, telling whether
 * real-time work is pending, and making the GL renderer.
 */
#include "engine/setup/Common.h"

#include "engine/asset/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/render/opengl/GlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/schedule/Scheduler.h"
#include "engine/setup/Backends.h"

namespace engine {

void installHttpTransport(std::unique_ptr<HttpTransport> transport) {
  HttpClient& client = HttpClient::getInstance();
  client.setTransport(std::move(transport));
  // Posted functions wait for the start of a frame step, so a completion never runs inside the
  // call that posts it.
  client.setMainThreadPost(Director::getInstance()->getScheduler()->mainThreadPoster());
}

bool waitingOnRealTime() {
  return HttpClient::getInstance().outstanding() > 0 ||
         TextureCache::getInstance().awaitedPreloads() > 0;
}

std::unique_ptr<Renderer> createGlRenderer(
    const std::function<void*(const char*)>& getProcAddress) {
  std::unique_ptr<GlRenderer> renderer = GlRenderer::create(getProcAddress);
  if (renderer) log("render: %s", renderer->description().c_str());
  return renderer;
}

}  // namespace engine
