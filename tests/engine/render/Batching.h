/*
 * Builds small recorded frames together with the draw calls and quads each should cost, so that
 * tests of different renderers can share one table. Each entry's function records into a DrawList
 * through quad() or the glyph helper; the caller then executes the list and compares its counters
 * with the expected numbers.
 */
#pragma once

#include <functional>
#include <vector>

#include "engine/asset/Texture.h"
#include "engine/render/DrawList.h"
#include "engine/text/Font.h"
#include "engine/text/TextLayout.h"

namespace engine {
namespace batching {

// Corners bottom-left, bottom-right, top-left, top-right; the whole picture on the rect.
inline void quad(DrawList& r, const Rect& rect, const Color4F& color, const Texture* tex = nullptr,
                 BlendMode blend = BlendMode::Normal,
                 const AffineTransform& t = AffineTransform()) {
  const Color4B c = vertexColor(color);
  // Texture v runs against y: 1 at the bottom edge and 0 at the top, so the picture's first row
  // lands on top.
  const Vertex v[4] = {{t.apply({rect.getMinX(), rect.getMinY()}), c, {0, 1}},
                       {t.apply({rect.getMaxX(), rect.getMinY()}), c, {1, 1}},
                       {t.apply({rect.getMinX(), rect.getMaxY()}), c, {0, 0}},
                       {t.apply({rect.getMaxX(), rect.getMaxY()}), c, {1, 0}}};
  r.addQuad(tex, v, blend);
}

// Frames whose draw calls every renderer must count alike: they all batch through DrawList.
struct Case {
  const char* name;
  std::function<void(DrawList&)> draw;
  unsigned drawCalls;
  // Counts mask quads too, not only visible content.
  unsigned quads;
};

// a and b are two pictures; text is laid out in font.
inline std::vector<Case> cases(const Texture* a, const Texture* b, Font& font,
                               const TextLayout& text) {
  const Color4F white(1, 1, 1, 1);
  // Holds font and text by reference, and the entries copy this closure, so both must outlive the
  // returned vector, as must the textures.
  const auto glyphs = [&font, &text](DrawList& r, float outline) {
    r.addGlyphs(font, text, outline, Vec2(), AffineTransform(), Color4F(1, 1, 1, 1),
                BlendMode::Normal);
  };
  // One quad per glyph. A text drawn twice plus one plain quad is 1 + 2 * n, so 4 glyphs give 9.
  const auto n = static_cast<unsigned>(text.glyphs.size());
  return {
      {"one texture",
       [=](DrawList& r) {
         for (int i = 0; i < 100; ++i) quad(r, Rect(i, 0, 10, 10), white, a);
       },
       1, 100},
      {"texture changes",
       [=](DrawList& r) {
         quad(r, Rect(0, 0, 10, 10), white, a);
         quad(r, Rect(0, 0, 10, 10), white, b);
         // Returning to a cannot join the first batch, since b lies between them in drawing order.
         quad(r, Rect(0, 0, 10, 10), white, a);
       },
       3, 3},
      {"blend changes",
       [=](DrawList& r) {
         quad(r, Rect(0, 0, 10, 10), white, a);
         quad(r, Rect(0, 0, 10, 10), white, a, BlendMode::Additive);
       },
       2, 2},
      {"a clip between",
       [=](DrawList& r) {
         quad(r, Rect(0, 0, 10, 10), white, a);
         // The texture never changes here, so the clip steps alone split the batches: before,
         // mask, content (two quads in one call) and after make 4 calls for 5 quads.
         r.beginMask(0);
         quad(r, Rect(0, 0, 10, 10), white, a);
         r.beginContent(false);
         quad(r, Rect(0, 0, 10, 10), white, a);
         quad(r, Rect(0, 0, 10, 10), white, a);
         r.endClip();
         quad(r, Rect(0, 0, 10, 10), white, a);
       },
       4, 5},
      {"outline and fill of a text share its glyph page",
       [=](DrawList& r) {
         quad(r, Rect(0, 0, 1024, 614), white);
         glyphs(r, 4);
         glyphs(r, 0);
       },
       2, 1 + 2 * n},
      {"a picture between two texts",
       [=](DrawList& r) {
         // Both texts use the same page, yet the picture between them keeps them in separate
         // calls.
         glyphs(r, 0);
         quad(r, Rect(0, 0, 10, 10), white, a);
         glyphs(r, 0);
       },
       3, 1 + 2 * n},
  };
}

}  // namespace batching
}  // namespace engine
