/*
 * Records one frame's draws as packed vertices, indices and commands for a renderer to execute
 * later. A frame runs from begin() through draws and clip steps in painting order to end(), which
 * fixes the backdrop and the glyph count. Draws extend the last command where they can; a clip
 * step is a command too, so draws on either side of it never share a batch. The vectors are larger
 * than the frame: _vertexCount and _indexCount say how much of them is in use.
 */
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/text/TextLayout.h"

namespace engine {
namespace {

// For corners bottom-left, bottom-right, top-left, top-right: the two triangles share the diagonal
// 1-2 and leave out corners 3 and 0.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

}  // namespace

void DrawList::begin(const Size& designSize) {
  // An empty size keeps the previous one, so the design area always has a positive width and
  // height.
  if (designSize.width > 0 && designSize.height > 0) _designSize = designSize;
  _commands.clear();
  _depth = 0;
  _ignored = 0;
  _inMask = false;
  _backdrop = Backdrop();
  _rasterisedBefore = _atlas ? _atlas->rasterisedCount() : 0;
  _glyphsRasterised = 0;
  if (_vertices.size() < 4) _vertices.resize(4);
  if (_indices.size() < 6) _indices.resize(6);
  const float w = _designSize.width, h = _designSize.height;
  const Vec2 corners[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
  for (size_t i = 0; i < 4; ++i) _vertices[i] = {corners[i], {}, {}};
  std::copy(kQuadIndices, kQuadIndices + 6, _indices.begin());
  // The design-area quad has no command of its own; the first batch starts at vertex 4 and index
  // 6.
  _vertexCount = 4;
  _indexCount = 6;
}

void DrawList::end() {
  // Ignored clips recorded nothing and need no ClipEnd; with the count cleared, each endClip below
  // closes a recorded clip.
  _ignored = 0;
  while (_depth > 0) endClip();
  _backdrop = findBackdrop();
  if (_atlas) {
    // The atlas's count runs on across frames, so the frame's share is the difference from the
    // value begin() noted.
    _glyphsRasterised = static_cast<unsigned>(_atlas->rasterisedCount() - _rasterisedBefore);
  }
}

void DrawList::addSourced(DrawSource source, const Vertex* vertices, size_t vertexCount,
                          const uint16_t* indices, size_t indexCount, BlendMode blend) {
  if (vertexCount == 0 || indexCount == 0) return;
  // Checked before a batch is opened, since not even an empty one could hold the draw. Exactly
  // 65536 vertices still fit: the highest index is then 65535.
  if (vertexCount > kMaxBatchVertices) {
    if (!_overflowLogged) warn("render: a draw of %zu vertices is too large", vertexCount);
    _overflowLogged = true;
    return;
  }
  // May move both arrays, so the output pointers are taken only afterwards.
  Command& batch = prepareBatch(source, blend, vertexCount, indexCount);
  const size_t base = batch.vertexCount;
  bool onlyAlpha = batch.alphaOnly;
  Vertex* out = _vertices.data() + _vertexCount;
  for (size_t i = 0; i < vertexCount; ++i) {
    out[i] = vertices[i];
    onlyAlpha = onlyAlpha && alphaOnly(vertices[i].color);
  }
  uint16_t* indexOut = _indices.data() + _indexCount;
  const size_t last = vertexCount - 1;
  for (size_t i = 0; i < indexCount; ++i) {
    // Rebased to the batch, with an index past the draw's own vertices clamped to its last one.
    // With 8 vertices already batched and a draw of 4, index 2 becomes 10 and index 9 becomes 11.
    indexOut[i] = static_cast<uint16_t>(base + (indices[i] < last ? indices[i] : last));
  }
  _vertexCount += vertexCount;
  _indexCount += indexCount;
  batch.vertexCount += vertexCount;
  batch.indexCount += indexCount;
  batch.alphaOnly = onlyAlpha;
}

void DrawList::addGlyphs(Font& font, const TextLayout& layout, float outline, const Vec2& offset,
                         const AffineTransform& transform, const Color4F& color, BlendMode blend) {
  if (!_atlas) return;
  GlyphAtlas& atlas = *_atlas;
  const Color4B bytes = vertexColor(color);
  const float texel = 1.0f / static_cast<float>(atlas.pageSize());
  for (const TextLayout::Placed& p : layout.glyphs) {
    const GlyphAtlas::Entry& e = atlas.find(font, p.glyph, outline);
    // A glyph without a page gets no quad; the rest of the layout still draws.
    if (e.page < 0) continue;
    const float x0 = p.x + offset.x + static_cast<float>(e.left);
    // y grows upwards here, so the quad hangs down from its top edge: p.y 20, no offset, top 9 and
    // height 12 give y1 = 29 and y0 = 17.
    const float y1 = p.y + offset.y + static_cast<float>(e.top);
    const float x1 = x0 + static_cast<float>(e.width);
    const float y0 = y1 - static_cast<float>(e.height);
    const float u0 = static_cast<float>(e.x) * texel;
    const float u1 = static_cast<float>(e.x + e.width) * texel;
    const float v0 = static_cast<float>(e.y) * texel;
    const float v1 = static_cast<float>(e.y + e.height) * texel;
    // v grows downwards while y grows upwards, so the bottom corners take v1 and the top ones v0.
    const Vertex quad[4] = {{transform.apply({x0, y0}), bytes, {u0, v1}},
                            {transform.apply({x1, y0}), bytes, {u1, v1}},
                            {transform.apply({x0, y1}), bytes, {u0, v0}},
                            {transform.apply({x1, y1}), bytes, {u1, v0}}};
    DrawSource source;
    source.glyphPage = e.page;
    addSourced(source, quad, 4, kQuadIndices, 6, blend);
  }
}

void DrawList::beginMask(float alphaThreshold) {
  // Ignored clips are counted so that their endClip calls pair with them and leave the outer
  // recorded clips open.
  if (_depth >= kMaxClipDepth || _ignored > 0) {
    ++_ignored;
    return;
  }
  ++_depth;
  _inMask = true;
  _maskThreshold = std::clamp(alphaThreshold, 0.0f, 1.0f);
  record(Op::MaskBegin);
  // record() takes no threshold, so it is set on the command just pushed.
  _commands.back().threshold = _maskThreshold;
}

void DrawList::beginContent(bool inverted) {
  if (_depth == 0 || _ignored > 0) return;
  _inMask = false;
  record(Op::ContentBegin, inverted);
}

void DrawList::endClip() {
  if (_ignored > 0) {
    --_ignored;
    return;
  }
  if (_depth == 0) return;
  _inMask = false;
  // Recorded before the depth drops, so ClipEnd carries the same depth as its MaskBegin.
  record(Op::ClipEnd);
  --_depth;
}

// Compares the cheap counts first, then commands, then bytes. Sources compare by texture address
// and page number, not by pixels.
bool DrawList::sameAs(const DrawList& other) const {
  if (_designSize.width != other._designSize.width ||
      _designSize.height != other._designSize.height || _vertexCount != other._vertexCount ||
      _indexCount != other._indexCount || _commands.size() != other._commands.size())
    return false;
  for (size_t i = 0; i < _commands.size(); ++i) {
    const Command& a = _commands[i];
    const Command& b = other._commands[i];
    if (a.op != b.op || !(a.source == b.source) || a.blend != b.blend ||
        a.threshold != b.threshold || a.inverted != b.inverted || a.depth != b.depth ||
        a.alphaOnly != b.alphaOnly || a.vertexStart != b.vertexStart ||
        a.vertexCount != b.vertexCount || a.indexStart != b.indexStart ||
        a.indexCount != b.indexCount)
      return false;
  }
  // Only the used part counts, as the storage behind it may differ in size. The byte comparison
  // relies on Vertex having no padding.
  return std::memcmp(_vertices.data(), other._vertices.data(), _vertexCount * sizeof(Vertex)) ==
             0 &&
         std::memcmp(_indices.data(), other._indices.data(), _indexCount * sizeof(uint16_t)) == 0;
}

bool DrawList::clips() const {
  return std::any_of(_commands.begin(), _commands.end(),
                     [](const Command& c) { return c.op == Op::MaskBegin; });
}

unsigned DrawList::drawCalls() const {
  return static_cast<unsigned>(
      std::count_if(_commands.begin(), _commands.end(),
                    [](const Command& c) { return c.op == Op::Draw && c.indexCount > 0; }));
}

unsigned DrawList::quads() const {
  size_t indices = 0;
  for (const Command& c : _commands) {
    if (c.op == Op::Draw) indices += c.indexCount;
  }
  // Six indices count as one quad, rounded down: 15 indices of loose triangles give 2.
  return static_cast<unsigned>(indices / 6);
}

// Looks only at the last six indices, so a cover with more drawn after it in the same batch is not
// found. `color` is written only on success, which findBackdrop relies on.
bool DrawList::endsWithCover(const Command& c, Color4B& color) const {
  if (c.source.texture || c.source.glyphPage >= 0 || c.blend != BlendMode::Normal ||
      c.threshold > 0 || c.indexCount < 6)
    return false;
  const uint16_t* quad = _indices.data() + c.indexStart + c.indexCount - 6;
  const Vertex& first = _vertices[c.vertexStart + quad[0]];
  if (first.color.a != 255) return false;
  float minX = first.position.x, maxX = minX, minY = first.position.y, maxY = minY;
  for (int i = 1; i < 6; ++i) {
    const Vertex& v = _vertices[c.vertexStart + quad[i]];
    if (v.color != first.color) return false;
    minX = std::min(minX, v.position.x);
    maxX = std::max(maxX, v.position.x);
    minY = std::min(minY, v.position.y);
    maxY = std::max(maxY, v.position.y);
  }
  // Reaching past the edges is fine. The negated test also refuses NaN bounds.
  if (!(minX <= 0 && minY <= 0 && maxX >= _designSize.width && maxY >= _designSize.height))
    return false;
  // Each corner of the rectangle as two bits (right, top); anything off the corners (a turned
  // or skewed quad) does not count.
  int corner[6];
  for (int i = 0; i < 6; ++i) {
    const Vec2& v = _vertices[c.vertexStart + quad[i]].position;
    // Exact comparison works because the bounds are copies of these very coordinates.
    const bool right = v.x == maxX, top = v.y == maxY;
    if (!(right || v.x == minX) || !(top || v.y == minY)) return false;
    corner[i] = (right ? 1 : 0) | (top ? 2 : 0);
  }
  // Two triangles of three different corners each cover the rectangle when the corners they
  // leave out are opposite ones.
  int missing[2];
  for (int t = 0; t < 2; ++t) {
    const int* k = corner + t * 3;
    if (k[0] == k[1] || k[1] == k[2] || k[0] == k[2]) return false;
    missing[t] = 6 - k[0] - k[1] - k[2];  // corners 0..3 sum to 6
  }
  // Opposite corners differ in both bits: 0 and 3, or 1 and 2. A quad indexed 0,1,2,2,1,3 leaves
  // out 3 and 0, and 3 ^ 0 = 3; leaving out 1 and 3 gives 2, a rectangle with a gap.
  if ((missing[0] ^ missing[1]) != 3) return false;
  color = first.color;
  return true;
}

// Scans forward, so the last cover wins. Draw commands carry no depth, hence the running one kept
// from the clip steps.
DrawList::Backdrop DrawList::findBackdrop() const {
  Backdrop b;
  int depth = 0;
  for (size_t i = 0; i < _commands.size(); ++i) {
    const Command& c = _commands[i];
    switch (c.op) {
      case Op::MaskBegin:
      case Op::ContentBegin:
        depth = c.depth;
        break;
      case Op::ClipEnd:
        depth = c.depth - 1;
        break;
      case Op::Draw:
        // The covering batch itself is skipped too, as clearing to its colour replaces it. For a
        // draw, a cover and another draw, firstCommand is 2 and shownDrawCalls 1. At depth 0 no
        // clip is open, so the cut cannot separate a mask from its ClipEnd.
        if (depth == 0 && endsWithCover(c, b.color)) {
          b.firstCommand = i + 1;
          b.shownDrawCalls = 0;
        } else if (c.indexCount > 0) {
          ++b.shownDrawCalls;
        }
        break;
    }
  }
  return b;
}

DrawList::Command& DrawList::prepareBatch(DrawSource source, BlendMode blend, size_t vertexCount,
                                          size_t indexCount) {
  // Room first, doubling as needed: steady frames find it there.
  if (_vertexCount + vertexCount > _vertices.size())
    _vertices.resize(std::max(_vertexCount + vertexCount, _vertices.size() * 2));
  if (_indexCount + indexCount > _indices.size())
    _indices.resize(std::max(_indexCount + indexCount, _indices.size() * 2));
  // Only the last command may grow: that keeps painting order and each batch's vertices and
  // indices contiguous.
  if (!_commands.empty() && joins(_commands.back(), source, blend, vertexCount))
    return _commands.back();
  Command c;
  c.source = source;
  c.blend = blend;
  c.threshold = _inMask ? _maskThreshold : 0;
  c.vertexStart = _vertexCount;
  c.indexStart = _indexCount;
  _commands.push_back(c);
  // The reference holds only until the next command is pushed.
  return _commands.back();
}

void DrawList::record(Op op, bool inverted) {
  Command c;
  c.op = op;
  c.depth = _depth;
  c.inverted = inverted;
  _commands.push_back(c);
}

}  // namespace engine
