#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/DrawList.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/Renderer.h"
#include "tests/LogCapture.h"
#include "tests/engine/render/Batching.h"
#include "tests/engine/render/Offscreen.h"

namespace engine {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf";

// The frame's stats come from the list a backend executes, so the null renderer counts what
// the GL renderer does (the same cases run there).
TEST(NullRenderer, CountsTheDrawCallsTheGlRendererMakes) {
  Texture* a = offscreen::texture(1, 1, [](int, int) { return offscreen::kRedPx; });
  Texture* b = offscreen::texture(1, 1, [](int, int) { return offscreen::kGreenPx; });
  auto font = Font::load(kFontFile, 30);
  ASSERT_NE(font, nullptr);
  const TextLayout text = TextLayout::make(*font, U"한글 Ag", TextStyle());
  NullRenderer r;
  GlyphAtlas atlas;
  DrawList list(&atlas), previous(&atlas);
  for (const batching::Case& c : batching::cases(a, b, *font, text)) {
    SCOPED_TRACE(c.name);
    list.begin(Size(1024, 614));
    c.draw(list);
    list.end();
    r.draw(list, previous);
    EXPECT_EQ(r.getDraws().size(), c.drawCalls);
    EXPECT_EQ(r.getFrameStats().drawCalls, c.drawCalls);
    EXPECT_EQ(r.getFrameStats().quads, c.quads);
  }
  AutoreleasePool::getInstance().drain();
}

TEST(DrawList, SplitsBatchesAtTheIndexRangeAndDropsWhatNoBatchHolds) {
  std::vector<Vertex> many(40000);
  std::vector<uint16_t> indices(60000, 0);
  DrawList list;
  list.begin(Size(1024, 614));
  // Two draws of 40,000 corners do not fit one batch of 16-bit indices.
  list.addTriangles(nullptr, many.data(), many.size(), indices.data(), indices.size(),
                    BlendMode::Normal);
  list.addTriangles(nullptr, many.data(), many.size(), indices.data(), indices.size(),
                    BlendMode::Normal);
  EXPECT_EQ(list.drawCalls(), 2u);
  std::vector<Vertex> tooMany(DrawList::kMaxBatchVertices + 1);
  LogCapture logs;
  list.addTriangles(nullptr, tooMany.data(), tooMany.size(), indices.data(), 3, BlendMode::Normal);
  EXPECT_EQ(list.drawCalls(), 2u);
  EXPECT_EQ(logs.count({"too large"}), 1u);
  // A clip left open is closed at the end of the frame.
  list.beginMask(0.5f);
  list.end();
  EXPECT_EQ(list.commands().back().op, DrawList::Op::ClipEnd);
}

// A batch may carry its colour as alpha alone only while every corner is white scaled by its
// alpha; one tinted corner anywhere in the batch takes that away, whether the quads come as
// triangles or as ready quads.
TEST(DrawList, TellsBatchesWhoseColoursAreOpacityOnly) {
  const float h = 128 / 255.0f;
  struct Case {
    const char* name;
    std::vector<Color4F> quads;  // one batch
    bool alphaOnly;
  } cases[] = {
      {"white", {Color4F(1, 1, 1, 1)}, true},
      {"faded white, premultiplied", {Color4F(h, h, h, h), Color4F(0, 0, 0, 0)}, true},
      {"black", {Color4F(0, 0, 0, 1)}, false},
      {"tinted after faded", {Color4F(h, h, h, h), Color4F(1, 0.5f, 0.5f, 1)}, false},
      {"faded after tinted", {Color4F(1, 0.5f, 0.5f, 1), Color4F(h, h, h, h)}, false},
      {"a hair apart", {Color4F(1, 1, 0.99f, 1)}, false},
  };
  const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  for (const Case& c : cases) {
    for (const bool quads : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (quads ? ", quads" : ", triangles"));
      DrawList list;
      list.begin(Size(1024, 614));
      for (const Color4F& colour : c.quads) {
        const Color4B b = vertexColor(colour);
        const Vertex v[4] = {{{0, 0}, b, {}}, {{1, 0}, b, {}}, {{0, 1}, b, {}}, {{1, 1}, b, {}}};
        if (quads) {
          list.addQuad(nullptr, v, BlendMode::Normal);
        } else {
          list.addTriangles(nullptr, v, 4, indices, 6, BlendMode::Normal);
        }
      }
      ASSERT_EQ(list.commands().size(), 1u);
      EXPECT_EQ(list.commands()[0].alphaOnly, c.alphaOnly);
      EXPECT_EQ(list.indexCount(), 6 + 6 * c.quads.size());
    }
  }
}

}  // namespace
}  // namespace engine
