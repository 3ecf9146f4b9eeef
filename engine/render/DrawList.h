#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/render/Renderer.h"

namespace engine {

class Font;
class GlyphAtlas;
class Texture;
struct TextLayout;

// What a batch samples: a picture, a page of the renderer's glyph atlas, or neither (solid
// colour). Consecutive draws with the same source, blend and mask threshold share a batch.
struct DrawSource {
  const Texture* texture = nullptr;
  int glyphPage = -1;
  bool operator==(const DrawSource& o) const {
    return texture == o.texture && glyphPage == o.glyphPage;
  }
};

// One frame as a renderer records it, without any GPU: packed vertices, 16-bit indices
// relative to their batch, and a list of commands (batches and clip steps). The renderers
// share it, so a renderer without pixels batches exactly as the GL one does; a backend only
// executes the commands. Vertices 0..3 (indices 0..5) are always the whole design area, for
// stencil passes.
class DrawList {
 public:
  // What the GPU reads per corner: 20 bytes, the colour as normalised bytes.
  struct Vertex {
    float x, y;
    uint8_t rgba[4];
    float u, v;
  };
  static_assert(sizeof(Vertex) == 20, "packed vertex");

  enum class Op { Draw, MaskBegin, ContentBegin, ClipEnd };
  struct Command {
    Op op = Op::Draw;
    DrawSource source;
    BlendMode blend = BlendMode::Normal;
    float threshold = 0;    // Draw: alpha below it is discarded (a mask's draws); 0 = none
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

  // Empties the list for a frame of the given design size.
  void begin(const Size& designSize);
  // Closes the clips left open, so they cannot leak into the next frame.
  void end();

  // Indexed triangles. A single draw with more vertices than a batch can hold is dropped, with
  // one log line per list.
  void addTriangles(DrawSource source, const engine::Vertex* vertices, size_t vertexCount,
                    const uint16_t* indices, size_t indexCount, BlendMode blend);
  // A quad per glyph of the layout, from the atlas (glyphs rasterised on first use): each
  // grown by `outline`, moved by `offset` in the node's space, then mapped by `transform`.
  void addGlyphs(GlyphAtlas& atlas, Font& font, const TextLayout& layout, float outline,
                 const Vec2& offset, const AffineTransform& transform, const Color4F& color,
                 BlendMode blend);

  void beginMask(float alphaThreshold);
  void beginContent(bool inverted);
  void endClip();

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

  // Where the frame's pixels start from. An opaque colour over the whole design area, drawn
  // outside any clip, hides everything recorded before it: the frame looks the same cleared to
  // that colour with only the commands after it drawn, so what it hides is neither uploaded
  // nor shaded. Without such a cover: black, every command.
  struct Backdrop {
    uint8_t rgba[4] = {0, 0, 0, 255};
    size_t firstCommand = 0;      // the first command that reaches the pixels
    unsigned shownDrawCalls = 0;  // draw calls from there on
  };
  Backdrop backdrop() const;
  unsigned quads() const;

 private:
  // The batch's last quad is an opaque colour covering the whole design area; its colour.
  bool endsWithCover(const Command& c, uint8_t rgba[4]) const;
  Command& batchFor(DrawSource source, BlendMode blend, size_t vertexCount);
  void append(Command& batch, const engine::Vertex* vertices, size_t vertexCount,
              const uint16_t* indices, size_t indexCount);
  void record(Op op, bool inverted = false);
  // Room for `vertexCount` more vertices and `indexCount` more indices, doubling as needed.
  void reserveMore(size_t vertexCount, size_t indexCount);

  Size _designSize{1024, 614};
  std::vector<Vertex> _vertices;  // sized to capacity; the first _vertexCount are the frame's
  std::vector<uint16_t> _indices;
  size_t _vertexCount = 0, _indexCount = 0;
  // The colour last converted to bytes: a node's corners share one.
  engine::Color4F _lastColor{-1, -1, -1, -1};
  uint8_t _lastBytes[4] = {};
  bool _lastAlphaOnly = true;
  std::vector<Command> _commands;
  int _depth = 0;    // clip nesting while recording
  int _ignored = 0;  // clips beyond kMaxClipDepth, drawn unclipped
  bool _inMask = false;
  float _maskThreshold = 0;
  bool _overflowLogged = false;
};

}  // namespace engine
