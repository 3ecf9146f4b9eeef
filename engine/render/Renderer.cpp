#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/asset/Texture.h"
#include "engine/render/DrawList.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/text/TextLayout.h"

namespace engine {

NullRenderer::NullRenderer()
    : _list(std::make_unique<DrawList>()), _atlas(std::make_unique<GlyphAtlas>()) {}

NullRenderer::~NullRenderer() = default;

void NullRenderer::beginFrame(const Size& designSize) {
  _list->begin(designSize);
  _rasterisedBefore = _atlas->rasterisedCount();
  ++_frames;
  _draws.clear();
  _glyphDraws.clear();
  _drawCount = 0;
  _stencilDepth = 0;
}

void NullRenderer::endFrame() {
  _list->end();
  // What a GPU would have taken now; the CPU copies go as they would after an upload.
  for (const DrawList::Command& c : _list->commands()) {
    if (c.source.texture) const_cast<Texture*>(c.source.texture)->uploaded();
  }
  _stats = RenderStats();
  _stats.drawCalls = _list->drawCalls();
  _stats.shownDrawCalls = _list->backdrop().shownDrawCalls;
  _stats.quads = _list->quads();
  _stats.glyphsRasterised = static_cast<unsigned>(_atlas->rasterisedCount() - _rasterisedBefore);
}

void NullRenderer::drawTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount,
                                 const uint16_t* indices, size_t indexCount, BlendMode blend) {
  ++_drawCount;
  _list->addTriangles({texture}, vertices, vertexCount, indices, indexCount, blend);
  if (!_recording) return;
  Draw draw;
  draw.texture = texture;
  draw.vertexCount = vertexCount;
  draw.indexCount = indexCount;
  draw.blend = blend;
  draw.stencilDepth = _stencilDepth;
  if (vertexCount > 0) {
    float minX = vertices[0].position.x, maxX = minX;
    float minY = vertices[0].position.y, maxY = minY;
    for (size_t i = 1; i < vertexCount; ++i) {
      minX = std::min(minX, vertices[i].position.x);
      maxX = std::max(maxX, vertices[i].position.x);
      minY = std::min(minY, vertices[i].position.y);
      maxY = std::max(maxY, vertices[i].position.y);
    }
    draw.bounds = Rect(minX, minY, maxX - minX, maxY - minY);
    draw.color = vertices[0].color;
  }
  _draws.push_back(draw);
}

void NullRenderer::drawGlyphs(Font& font, const TextLayout& layout, float outline,
                              const Vec2& offset, const AffineTransform& transform,
                              const Color4F& color, BlendMode blend) {
  ++_drawCount;
  _list->addGlyphs(*_atlas, font, layout, outline, offset, transform, color, blend);
  if (!_recording) return;
  GlyphDraw draw;
  draw.glyphCount = layout.glyphs.size();
  draw.outline = outline;
  draw.offset = offset;
  draw.color = color;
  draw.stencilDepth = _stencilDepth;
  for (size_t i = 0; i < layout.glyphs.size(); ++i) {
    const Vec2 pen = transform.apply(Vec2(layout.glyphs[i].x, layout.glyphs[i].y) + offset);
    const Rect point(pen, Size());
    draw.penBounds = i == 0 ? point : draw.penBounds.unionWithRect(point);
  }
  _glyphDraws.push_back(draw);
}

void NullRenderer::prepareTexture(const Texture& texture) {
  const_cast<Texture&>(texture).uploaded();
}

void NullRenderer::beginStencilMask(float alphaThreshold) {
  _list->beginMask(alphaThreshold);
  ++_stencilDepth;
}

void NullRenderer::beginStencilContent(bool inverted) {
  _list->beginContent(inverted);
}

void NullRenderer::endStencil() {
  _list->endClip();
  if (_stencilDepth > 0) --_stencilDepth;
}

}  // namespace engine
