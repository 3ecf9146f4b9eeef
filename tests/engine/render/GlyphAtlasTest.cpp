#include "engine/render/GlyphAtlas.h"

#include <gtest/gtest.h>

#include "engine/text/Font.h"

namespace engine {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf";

TEST(GlyphAtlasTest, EachGlyphIsRasterisedOncePerOutlineAndPacksWithoutOverlap) {
  auto font = Font::load(kFontFile, 30);
  ASSERT_NE(font, nullptr);
  GlyphAtlas atlas(64);  // small pages: a few glyphs each
  const std::u32string text = U"가나다라마바사ABC";
  std::vector<GlyphAtlas::Entry> placed;
  for (float outline : {0.0f, 2.0f}) {
    for (char32_t c : text) placed.push_back(atlas.find(*font, font->glyph(c).index, outline));
  }
  EXPECT_EQ(atlas.rasterisedCount(), 2 * text.size());
  EXPECT_GT(atlas.pageCount(), 1u);

  // Asked again: the same places, nothing rasterised.
  size_t i = 0;
  for (float outline : {0.0f, 2.0f}) {
    for (char32_t c : text) {
      const GlyphAtlas::Entry& again = atlas.find(*font, font->glyph(c).index, outline);
      EXPECT_EQ(again.page, placed[i].page);
      EXPECT_EQ(again.x, placed[i].x);
      EXPECT_EQ(again.y, placed[i].y);
      ++i;
    }
  }
  EXPECT_EQ(atlas.rasterisedCount(), 2 * text.size());

  // Outlined glyphs are larger by the outline on each side; no two glyphs of a page overlap.
  EXPECT_GE(placed[text.size()].width, placed[0].width + 3);
  for (size_t a = 0; a < placed.size(); ++a) {
    const auto& p = placed[a];
    ASSERT_GE(p.page, 0);
    EXPECT_LE(p.x + p.width, 64);
    EXPECT_LE(p.y + p.height, 64);
    for (size_t b = a + 1; b < placed.size(); ++b) {
      const auto& q = placed[b];
      if (p.page != q.page) continue;
      const bool apart = p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + p.height <= q.y ||
                         q.y + q.height <= p.y;
      EXPECT_TRUE(apart) << a << " and " << b;
    }
  }

  // A space has nothing to draw; a glyph larger than a page is skipped, not clipped.
  EXPECT_EQ(atlas.find(*font, font->glyph(U' ').index, 0).page, -1);
  auto huge = Font::load(kFontFile, 200);
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(atlas.find(*huge, huge->glyph(U'가').index, 0).page, -1);
}

}  // namespace
}  // namespace engine
