#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"
#include "tests/LogCapture.h"
#include "tests/engine/render/Batching.h"
#include "tests/engine/render/Offscreen.h"

namespace engine {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf";

// Without a GPU the null renderer batches as the GL renderer does (the same cases run there).
TEST(NullRenderer, CountsTheDrawCallsTheGlRendererMakes) {
  Texture* a = offscreen::texture(1, 1, [](int, int) { return offscreen::kRedPx; });
  Texture* b = offscreen::texture(1, 1, [](int, int) { return offscreen::kGreenPx; });
  auto font = Font::load(kFontFile, 30);
  ASSERT_NE(font, nullptr);
  const TextLayout text = TextLayout::make(*font, U"한글 Ag", TextStyle());
  NullRenderer r;
  for (const batching::Case& c : batching::cases(a, b, *font, text)) {
    SCOPED_TRACE(c.name);
    r.beginFrame(Size(1024, 614));
    c.draw(r);
    r.endFrame();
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
  list.addTriangles({}, many.data(), many.size(), indices.data(), indices.size(),
                    BlendMode::Normal);
  list.addTriangles({}, many.data(), many.size(), indices.data(), indices.size(),
                    BlendMode::Normal);
  EXPECT_EQ(list.drawCalls(), 2u);
  std::vector<Vertex> tooMany(DrawList::kMaxBatchVertices + 1);
  LogCapture logs;
  list.addTriangles({}, tooMany.data(), tooMany.size(), indices.data(), 3, BlendMode::Normal);
  EXPECT_EQ(list.drawCalls(), 2u);
  EXPECT_EQ(logs.count({"too large"}), 1u);
  // A clip left open is closed at the end of the frame.
  list.beginMask(0.5f);
  list.end();
  EXPECT_EQ(list.commands().back().op, DrawList::Op::ClipEnd);
}

// A batch may carry its colour as alpha alone only while every corner is white scaled by its
// alpha; one tinted corner anywhere in the batch takes that away.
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
    SCOPED_TRACE(c.name);
    DrawList list;
    list.begin(Size(1024, 614));
    for (const Color4F& colour : c.quads) {
      const Vertex v[4] = {
          {{0, 0}, colour, {}}, {{1, 0}, colour, {}}, {{0, 1}, colour, {}}, {{1, 1}, colour, {}}};
      list.addTriangles({}, v, 4, indices, 6, BlendMode::Normal);
    }
    ASSERT_EQ(list.commands().size(), 1u);
    EXPECT_EQ(list.commands()[0].alphaOnly, c.alphaOnly);
  }
}

}  // namespace
}  // namespace engine
