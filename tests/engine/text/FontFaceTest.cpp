#include "engine/text/FontFace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <utility>

#include "engine/text/Font.h"
#include "engine/text/Utf8.h"
#include "engine/text/freetype/FreetypeFontFace.h"
#include "engine/text/stb/StbFontFace.h"

namespace engine {
namespace {

// A file that cannot be opened gives an empty vector and no error, so the caller has to check for
// that. The bytes are shared because both faces are opened on them.
std::shared_ptr<const std::vector<uint8_t>> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                      std::istreambuf_iterator<char>());
}

// Adds up the coverage, where one fully covered pixel counts 255. This compares how heavy two
// glyphs are even when their bitmaps differ by a pixel in size.
int inkOf(const FontFace::Bitmap& b) {
  int sum = 0;
  for (uint8_t c : b.coverage) sum += c;
  return sum;
}

// The web build lays text out and draws it with stb_truetype: lines must break and glyphs sit
// where the desktop's FreeType puts them, outlines included.
TEST(FontFaceTest, StbMatchesFreetypeWithinAPoint) {
  const char* fonts[] = {
      "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf",
      HANGUL_ASSET_DIR "/font/BMJUA_ttf.ttf",
  };
  const std::u32string text = decodeUtf8("가나다 한글 Hangul, 123! 뷁");
  for (const char* file : fonts) {
    const auto bytes = readFile(file);
    if (bytes->empty()) continue;  // the asset folder is not built
    for (const float size : {24.0f, 40.0f}) {
      SCOPED_TRACE(std::string(file) + " at " + std::to_string(size));
      std::string error;
      const auto ft = freetypeFontRasteriser().open(bytes, size, &error);
      const auto stb = stbFontRasteriser().open(bytes, size, &error);
      ASSERT_TRUE(ft && stb) << error;
      const FontFace::Metrics a = ft->metrics(), b = stb->metrics();
      EXPECT_NEAR(a.ascender, b.ascender, 1.0f);
      EXPECT_NEAR(a.descender, b.descender, 1.0f);
      EXPECT_NEAR(a.lineHeight, b.lineHeight, 1.0f);

      float widthA = 0, widthB = 0;
      for (const char32_t c : text) {
        const uint32_t ia = ft->glyphIndex(c), ib = stb->glyphIndex(c);
        // Glyph indices come from the font file's own tables, so they must be equal, not merely
        // close.
        EXPECT_EQ(ia, ib) << "U+" << std::hex << static_cast<uint32_t>(c);
        widthA += ft->advance(ia);
        widthB += stb->advance(ib);
        EXPECT_NEAR(ft->advance(ia), stb->advance(ib), 1.0f);
        for (const float outline : {0.0f, 3.0f}) {
          const FontFace::Bitmap ga = ft->rasterise(ia, outline), gb = stb->rasterise(ib, outline);
          SCOPED_TRACE("glyph U+" + std::to_string(static_cast<uint32_t>(c)) + " outline " +
                       std::to_string(outline));
          EXPECT_NEAR(ga.left, gb.left, 1);
          EXPECT_NEAR(ga.top, gb.top, 1);
          EXPECT_NEAR(ga.width, gb.width, 2);
          EXPECT_NEAR(ga.height, gb.height, 2);
          const int inkA = inkOf(ga), inkB = inkOf(gb);
          // The allowance is 8% of the ink, counted on at least four full pixels, plus two full
          // pixels. For 25500, a hundred full pixels, that is 2040 + 510 = 2550; for a blank such
          // as the space it is about 592, so faint or empty glyphs do not fail over tiny
          // differences.
          EXPECT_NEAR(inkA, inkB, 0.08 * std::max(inkA, 255 * 4) + 255 * 2);
        }
      }
      // The sum gets the same one-point limit as a single advance, so small differences that all
      // lean one way cannot add up and move a line break.
      EXPECT_NEAR(widthA, widthB, 1.0f) << "the whole line";
    }
  }
}

// The builder cuts each face to the game's characters and leaves out its hinting programs,
// which light hinting (FreeType's auto-hinter) never runs: the engine draws every kept glyph of
// the built font as it draws the source's, with its advance, but for an edge pixel or row (the
// auto-hinter takes its zones from the whole face, Han characters the cut leaves out included).
TEST(FontFaceTest, TheBuiltFacesDrawAsTheirSources) {
  const std::pair<const char*, const char*> faces[] = {
      {"/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf", HANGUL_ASSET_DIR "/BMJUA_ttf.ttf"},
      {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", HANGUL_ASSET_DIR "/common/font/pandu.ttf"},
  };
  const std::u32string text = decodeUtf8("한글 친구들 뷁 똠 ㄱㄴㄷ ㅏㅑ 앱스토어 Go to Store 123!? …·");
  for (const auto& [source, built] : faces) {
    const auto sourceBytes = readFile(source);
    const auto builtBytes = readFile(built);
    if (sourceBytes->empty() || builtBytes->empty()) continue;  // no fonts-nanum, or not built
    for (const float size : {23.0f, 40.0f}) {
      SCOPED_TRACE(std::string(built) + " at " + std::to_string(size));
      std::string error;
      const auto a = freetypeFontRasteriser().open(sourceBytes, size, &error);
      const auto b = freetypeFontRasteriser().open(builtBytes, size, &error);
      ASSERT_TRUE(a && b) << error;
      for (const char32_t c : text) {
        SCOPED_TRACE("U+" + std::to_string(static_cast<uint32_t>(c)));
        const uint32_t ia = a->glyphIndex(c), ib = b->glyphIndex(c);
        ASSERT_NE(ib, 0u);
        EXPECT_EQ(a->advance(ia), b->advance(ib));
        for (const float outline : {0.0f, 3.0f}) {
          const FontFace::Bitmap ga = a->rasterise(ia, outline), gb = b->rasterise(ib, outline);
          EXPECT_EQ(ga.left, gb.left);
          EXPECT_NEAR(ga.top, gb.top, 1);
          EXPECT_EQ(ga.width, gb.width);
          EXPECT_NEAR(ga.height, gb.height, 1);
          const int inkA = inkOf(ga), inkB = inkOf(gb);
          EXPECT_NEAR(inkA, inkB, 0.01 * inkA + 255);
        }
      }
    }
  }
}

}  // namespace
}  // namespace engine
