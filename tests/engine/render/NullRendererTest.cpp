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

}  // namespace
}  // namespace engine
