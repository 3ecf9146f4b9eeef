#include "engine/text/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/text/Utf8.h"

namespace engine {
namespace {

// The face the game's own font is made from (fonts-nanum).
constexpr const char* kFontFile = "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf";

std::shared_ptr<Font> font(float size = 30) {
  auto f = Font::load(kFontFile, size);
  EXPECT_NE(f, nullptr) << kFontFile;
  return f;
}

std::vector<std::u32string> lineTexts(const std::string& text, float width) {
  auto f = font();
  TextStyle style;
  style.width = width;
  TextLayout layout = TextLayout::make(*f, decodeUtf8(text), style);
  // Every drawn character has one glyph, in text order; its baseline tells its line.
  std::vector<std::u32string> lines(layout.lineCount());
  size_t g = 0;
  for (char32_t c : decodeUtf8(text)) {
    if (c == U' ' || c == U'\n' || g >= layout.glyphs.size()) continue;
    const float down = layout.glyphs[0].y - layout.glyphs[g++].y;
    lines.at(static_cast<size_t>(std::lround(down / f->lineHeight()))).push_back(c);
  }
  return lines;
}

TEST(TextLayoutTest, BreaksLinesWhereTheyMayBreak) {
  auto f = font();
  const float wide = f->glyph(U'W').advance;
  struct Case {
    const char* text;
    float widthInWs;                    // wrap width in advances of "W"; 0 = no wrapping
    std::vector<std::u32string> lines;  // the drawn (non-space) characters of each line
  } cases[] = {
      {"one two", 0, {U"onetwo"}},
      {"one\ntwo", 0, {U"one", U"two"}},
      {"one two three", 5.5f, {U"onetwo", U"three"}},           // at the last space that fits
      {"가나다라마바사", 3.3f, {U"가나다", U"라마바", U"사"}},  // between Hangul syllables
      {"WWWWWWWW", 3.5f, {U"WWW", U"WWW", U"WW"}},              // a word longer than the line
      {"a\n\nb", 0, {U"a", U"", U"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(lineTexts(c.text, c.widthInWs * wide), c.lines);
  }
}

TEST(TextLayoutTest, SizeFollowsLinesMarginAndBox) {
  auto f = font();
  TextStyle style;
  style.lineHeight = 45;
  TextLayout two = TextLayout::make(*f, U"ab\nabc", style);
  EXPECT_FLOAT_EQ(two.height, 90);
  ASSERT_EQ(two.lineWidths.size(), 2u);
  EXPECT_FLOAT_EQ(two.width, two.lineWidths[1]);

  style.margin = 2;
  TextLayout outlined = TextLayout::make(*f, U"ab\nabc", style);
  EXPECT_FLOAT_EQ(outlined.width, two.width + 4);
  EXPECT_FLOAT_EQ(outlined.height, 94);

  // A fixed box keeps its size whatever the text; the text stays centred in it.
  TextStyle box;
  box.width = 400;
  box.height = 200;
  box.align = TextAlign::Center;
  box.vAlign = TextVAlign::Center;
  TextLayout boxed = TextLayout::make(*f, U"abc", box);
  EXPECT_FLOAT_EQ(boxed.width, 400);
  EXPECT_FLOAT_EQ(boxed.height, 200);
  ASSERT_FALSE(boxed.glyphs.empty());
  EXPECT_NEAR(boxed.glyphs.front().x, (400 - boxed.lineWidths[0]) / 2, 0.01);
  EXPECT_GT(boxed.glyphs.front().y, 50);
  EXPECT_LT(boxed.glyphs.front().y, 100);

  EXPECT_EQ(TextLayout::make(*f, U"", TextStyle()).height, 0);
}

}  // namespace
}  // namespace engine
