/*
 * Runs a recorded frame through the backend and then gathers its statistics, most of them read
 * from the draw list rather than from what was drawn. The GPU-less backend walks the same command
 * list, marks textures as uploaded and keeps a summary of each non-empty batch while recording is
 * on.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

#include "engine/asset/Texture.h"

namespace engine {

void Renderer::draw(const DrawList& frame, const DrawList& previous) {
  execute(frame, previous);
  _stats.drawCalls = frame.drawCalls();
  _stats.shownDrawCalls = frame.backdrop().shownDrawCalls;
  _stats.quads = frame.quads();
  // Read only after execute, which may itself upload textures; reading also restarts the count.
  _stats.textureUploads = takeUploadCount();
  _stats.glyphsRasterised = frame.glyphsRasterised();
}

void Renderer::prepareTexture(Texture& texture) {
  texture.uploaded();
}

void NullRenderer::execute(const DrawList& frame, const DrawList&) {
  ++_frames;
  _draws.clear();
  int depth = 0;
  for (const DrawList::Command& c : frame.commands()) {
    switch (c.op) {
      case DrawList::Op::MaskBegin:
      case DrawList::Op::ContentBegin:
        // Draws of the mask and of its content both get this depth. Ending a clip of depth 2
        // returns to 1, its parent's.
        depth = c.depth;
        continue;
      case DrawList::Op::ClipEnd:
        depth = c.depth - 1;
        continue;
      case DrawList::Op::Draw:
        break;
    }
    // What a GPU would have taken now; the CPU copies go as they would after an upload.
    if (c.source.texture) c.source.texture->uploaded();
    // Comes after the upload mark, so textures are released even with recording off.
    if (!_recording || c.indexCount == 0) continue;
    Draw draw;
    draw.texture = c.source.texture;
    draw.glyphPage = c.source.glyphPage;
    draw.vertexCount = c.vertexCount;
    draw.indexCount = c.indexCount;
    draw.blend = c.blend;
    draw.stencilDepth = depth;
    const Vertex* v = frame.vertexData() + c.vertexStart;
    float minX = v[0].position.x, maxX = minX, minY = v[0].position.y, maxY = minY;
    // Vertex 0 already seeds the bounds.
    for (size_t i = 1; i < c.vertexCount; ++i) {
      minX = std::min(minX, v[i].position.x);
      maxX = std::max(maxX, v[i].position.x);
      minY = std::min(minY, v[i].position.y);
      maxY = std::max(maxY, v[i].position.y);
    }
    draw.bounds = Rect(minX, minY, maxX - minX, maxY - minY);
    draw.color = v[0].color;
    _draws.push_back(draw);
  }
}

}  // namespace engine
