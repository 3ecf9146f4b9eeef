/*
 * Builds an offscreen context and its renderer as a pair, returning null unless both work.
 */
#include "engine/setup/OffscreenContext.h"

#include "engine/platform/sdl/SdlOffscreenContext.h"

namespace engine {

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height) {
  auto context = SdlOffscreenContext::create(width, height);
  if (!context) return nullptr;
  auto renderer = GlRenderer::create(context->getProcAddress());
  // Tests and headless pictures would rather know at once than from blank screenshots.
  if (!renderer || !renderer->linkShaders()) return nullptr;
  // The renderer gets the size the context reports, which need not be assumed equal to the
  // requested one.
  int w = 0, h = 0;
  context->getDrawableSize(w, h);
  renderer->setDrawableSize(w, h);
  // The constructor is private, so make_unique cannot be used.
  std::unique_ptr<OffscreenContext> out(new OffscreenContext());
  out->_context = std::move(context);
  out->_renderer = std::move(renderer);
  return out;
}

OffscreenContext::~OffscreenContext() = default;

void OffscreenContext::makeCurrent() {
  _context->makeCurrent();
}

}  // namespace engine
