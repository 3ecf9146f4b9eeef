#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

class Font;
class GlyphAtlas;
class Texture;
struct TextLayout;

// How a draw combines with what is below it. Colours arrive premultiplied by alpha.
enum class BlendMode {
  Normal,    // src + dst * (1 - src.a)
  Additive,  // src + dst
};

// One corner of what a node draws, as the GPU reads it (20 bytes): a point in design
// coordinates already transformed by the node's world transform, the colour premultiplied with
// the node's cascaded opacity and tint (vertexColor), and a texture coordinate in [0, 1], u to
// the right and v down from the picture's top-left texel (rows as the image stores them);
// ignored when drawing without a texture.
struct Vertex {
  Vec2 position;
  Color4B color;
  Vec2 texCoord;
};
static_assert(sizeof(Vertex) == 20, "packed vertex");

// A premultiplied colour as a vertex carries it: each channel rounded to the nearest byte,
// clamped to 0..1 first; NaN becomes 0.
inline Color4B vertexColor(const Color4F& premultiplied) {
  const auto byte = [](float c) {
    return static_cast<uint8_t>((c > 0 ? (c < 1 ? c : 1.0f) : 0.0f) * 255 + 0.5f);
  };
  return {byte(premultiplied.r), byte(premultiplied.g), byte(premultiplied.b),
          byte(premultiplied.a)};
}

// What a batch samples: a picture, a page of the glyph atlas, or neither (solid colour).
// Consecutive draws with the same source, blend and mask threshold share a batch.
struct DrawSource {
  const Texture* texture = nullptr;
  int glyphPage = -1;
  bool operator==(const DrawSource& o) const {
    return texture == o.texture && glyphPage == o.glyphPage;
  }
};

// One frame as the Director records it, without any GPU: what every node draws, in tree order,
// as packed vertices, 16-bit indices relative to their batch, and a list of commands (batches
// and clip steps). Glyphs come from the list's atlas, rasterised on first use. A renderer
// backend only executes a finished list. Vertices 0..3 (indices 0..5) are always the whole
// design area, for stencil passes.
class DrawList {
 public:
  enum class Op { Draw, MaskBegin, ContentBegin, ClipEnd };
  struct Command {
    Op op = Op::Draw;
    DrawSource source;
    BlendMode blend = BlendMode::Normal;
    // Draw: alpha below it is discarded (a mask's draws), 0 = none; MaskBegin: the mask's.
    float threshold = 0;
    bool inverted = false;  // ContentBegin
    int depth = 0;          // clip steps: the clip's nesting depth, from 1
    // Draw: every vertex colour is white scaled by its alpha (r = g = b = a, as opacity makes
    // it), so a backend may carry the colour as one value instead of four.
    bool alphaOnly = true;
    size_t vertexStart = 0, vertexCount = 0, indexStart = 0, indexCount = 0;
  };

  // 16-bit indices count from the start of their batch.
  static constexpr size_t kMaxBatchVertices = 65536;
  // Clips nested deeper than this draw unclipped while the outer ones hold (8 stencil bits,
  // one kept for inverted clips).
  static constexpr int kMaxClipDepth = 127;

  // Glyph draws need an atlas; without one they draw nothing.
  explicit DrawList(GlyphAtlas* atlas = nullptr) : _atlas(atlas) {}

  // Empties the list for a frame of the given design size.
  void begin(const Size& designSize);
  // Closes the clips left open, so they cannot leak into the next frame, and finds the
  // frame's backdrop: the list is finished.
  void end();

  // Indexed triangles; texture null draws solid colour. A single draw with more vertices than
  // a batch can hold is dropped, with one log line per list.
  void addTriangles(const Texture* texture, const Vertex* vertices, size_t vertexCount,
                    const uint16_t* indices, size_t indexCount, BlendMode blend) {
    addSourced(DrawSource{texture}, vertices, vertexCount, indices, indexCount, blend);
  }
  // Corners in the order bottom-left, bottom-right, top-left, top-right, copied as they are.
  void addQuad(const Texture* texture, const Vertex corners[4], BlendMode blend) {
    Command* batch = _commands.empty() ? nullptr : &_commands.back();
    if (!batch || !joins(*batch, DrawSource{texture}, blend, 4) ||
        _vertexCount + 4 > _vertices.size() || _indexCount + 6 > _indices.size()) {
      batch = &prepareBatch(DrawSource{texture}, blend, 4, 6);
    }
    Vertex* out = _vertices.data() + _vertexCount;
    std::memcpy(out, corners, 4 * sizeof(Vertex));
    const auto base = static_cast<uint16_t>(batch->vertexCount);
    uint16_t* index = _indices.data() + _indexCount;
    index[0] = base;
    index[1] = index[4] = static_cast<uint16_t>(base + 1);
    index[2] = index[3] = static_cast<uint16_t>(base + 2);
    index[5] = static_cast<uint16_t>(base + 3);
    _vertexCount += 4;
    _indexCount += 6;
    batch->vertexCount += 4;
    batch->indexCount += 6;
    batch->alphaOnly = batch->alphaOnly && alphaOnly(corners[0].color) &&
                       alphaOnly(corners[1].color) && alphaOnly(corners[2].color) &&
                       alphaOnly(corners[3].color);
  }
  // A quad per glyph of the layout, from the atlas (glyphs rasterised on first use): each
  // grown by `outline`, moved by `offset` in the node's space, then mapped by `transform`.
  void addGlyphs(Font& font, const TextLayout& layout, float outline, const Vec2& offset,
                 const AffineTransform& transform, const Color4F& color, BlendMode blend);

  // Clipping: draws between beginMask and beginContent only write the mask (texels whose
  // alpha, 0..1, is at least the threshold; 0 takes the whole drawn area); draws after
  // beginContent show only inside the mask (outside when inverted) until endClip. Clips nest.
  void beginMask(float alphaThreshold);
  void beginContent(bool inverted);
  void endClip();

  GlyphAtlas* atlas() const { return _atlas; }
  const Size& designSize() const { return _designSize; }
  // The frame's vertices and indices; the storage behind them only grows, so steady frames
  // write into memory the list already has.
  const Vertex* vertexData() const { return _vertices.data(); }
  size_t vertexCount() const { return _vertexCount; }
  const uint16_t* indexData() const { return _indices.data(); }
  size_t indexCount() const { return _indexCount; }
  const std::vector<Command>& commands() const { return _commands; }
  // Records the same draws as `other` (vertices, indices, commands, design size), so a
  // frame that repeats the last one can be left unpresented.
  bool sameAs(const DrawList& other) const;
  bool clips() const;
  // What executing the list costs: draw calls (batches with indices) and quads in them.
  unsigned drawCalls() const;
  unsigned quads() const;
  // Glyphs the atlas rasterised while this frame was recorded.
  unsigned glyphsRasterised() const { return _glyphsRasterised; }

  // Where the frame's pixels start from. An opaque colour over the whole design area, drawn
  // outside any clip, hides everything recorded before it: the frame looks the same cleared to
  // that colour with only the commands after it drawn, so what it hides is neither uploaded
  // nor shaded. Without such a cover: black, every command. Found by end().
  struct Backdrop {
    Color4B color{0, 0, 0, 255};
    size_t firstCommand = 0;      // the first command that reaches the pixels
    unsigned shownDrawCalls = 0;  // draw calls from there on
  };
  const Backdrop& backdrop() const { return _backdrop; }

 private:
  static bool alphaOnly(const Color4B& c) { return c.r == c.a && c.g == c.a && c.b == c.a; }
  // `batch` takes `vertexCount` more vertices of this source and blend.
  bool joins(const Command& batch, DrawSource source, BlendMode blend, size_t vertexCount) const {
    return batch.op == Op::Draw && batch.source == source && batch.blend == blend &&
           batch.threshold == (_inMask ? _maskThreshold : 0) &&
           batch.vertexCount + vertexCount <= kMaxBatchVertices;
  }
  void addSourced(DrawSource source, const Vertex* vertices, size_t vertexCount,
                  const uint16_t* indices, size_t indexCount, BlendMode blend);
  // The batch the next draw goes into, with room for its vertices and indices.
  Command& prepareBatch(DrawSource source, BlendMode blend, size_t vertexCount, size_t indexCount);
  // The batch's last quad is an opaque colour covering the whole design area; its colour.
  bool endsWithCover(const Command& c, Color4B& color) const;
  Backdrop findBackdrop() const;
  void record(Op op, bool inverted = false);

  GlyphAtlas* _atlas = nullptr;
  Size _designSize{1024, 614};
  std::vector<Vertex> _vertices;  // sized to capacity; the first _vertexCount are the frame's
  std::vector<uint16_t> _indices;
  size_t _vertexCount = 0, _indexCount = 0;
  std::vector<Command> _commands;
  Backdrop _backdrop;
  uint64_t _rasterisedBefore = 0;  // the atlas's count when the frame began
  unsigned _glyphsRasterised = 0;
  int _depth = 0;    // clip nesting while recording
  int _ignored = 0;  // clips beyond kMaxClipDepth, drawn unclipped
  bool _inMask = false;
  float _maskThreshold = 0;
  bool _overflowLogged = false;
};

}  // namespace engine
