#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "engine/text/Font.h"
#include "engine/text/Utf8.h"
#include "tests/LogCapture.h"

namespace engine {
namespace {

// The face the game's own font is made from (fonts-nanum).
const std::string kFontFile = "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf";
constexpr float kSize = 30;

std::vector<uint32_t> glyphsOf(Font& font, const std::string& text) {
  std::vector<uint32_t> glyphs;
  for (char32_t c : decodeUtf8(text)) glyphs.push_back(font.glyph(c).index);
  return glyphs;
}

void expectSame(const Font::Bitmap& a, const Font::Bitmap& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(a.coverage, b.coverage);
}

class GlyphPreloadTest : public ::testing::Test {
 protected:
  void SetUp() override { Font::purgeCache(); }
  void TearDown() override {
    AutoreleasePool::getInstance().drain();
    Font::purgeCache();
    Font::waitForPrepared();
  }
  // The bitmaps of a face of its own, nothing made ahead.
  static std::vector<Font::Bitmap> plain(const std::vector<uint32_t>& glyphs, float outline) {
    std::ifstream in(kFontFile, std::ios::binary);
    auto bytes = std::make_shared<const std::vector<uint8_t>>(std::istreambuf_iterator<char>(in),
                                                              std::istreambuf_iterator<char>());
    std::string error;
    std::unique_ptr<FontFace> face = fontRasteriser().open(bytes, kSize, &error);
    EXPECT_NE(face, nullptr) << error;
    std::vector<Font::Bitmap> out;
    for (uint32_t g : glyphs) out.push_back(face ? face->rasterise(g, outline) : Font::Bitmap());
    return out;
  }
};

// Whenever a prepared glyph is drawn (queued, being made, made), it is the bitmap the font
// rasterises itself, outlined or not.
TEST_F(GlyphPreloadTest, APreparedGlyphIsTheRasterisedOneWhateverTheWorkersPace) {
  const std::string text = "가나다 한글 Hangul, 123! 뷁";
  for (const float outline : {0.0f, 2.5f}) {
    for (const bool wait : {false, true}) {
      SCOPED_TRACE(std::string(wait ? "made" : "at once") + ", outline " + std::to_string(outline));
      Font::purgeCache();
      std::shared_ptr<Font> font = Font::load(kFontFile, kSize);
      ASSERT_NE(font, nullptr);
      const std::vector<uint32_t> glyphs = glyphsOf(*font, text);
      const std::vector<Font::Bitmap> expected = plain(glyphs, outline);
      font->prepare(glyphs, outline);
      if (wait) {
        Font::waitForPrepared();
        EXPECT_EQ(Font::preparedPending(), std::set<uint32_t>(glyphs.begin(), glyphs.end()).size())
            << "all made, each once";
      }
      for (size_t i = 0; i < glyphs.size(); ++i)
        expectSame(font->rasterise(glyphs[i], outline), expected[i]);
      Font::waitForPrepared();
      EXPECT_EQ(Font::preparedPending(), 0u) << "taken, or dropped when made here";
      font->prepare(glyphs, outline);
      EXPECT_EQ(Font::preparedPending(), 0u) << "rasterised glyphs are not asked again";
    }
  }
}

// A font dropped (the cache purged at a scene's end, a test ending) drops what it asked for.
TEST_F(GlyphPreloadTest, DroppingAFontDropsItsGlyphsOnTheirWay) {
  std::shared_ptr<Font> font = Font::load(kFontFile, kSize);
  ASSERT_NE(font, nullptr);
  font->prepare(glyphsOf(*font, "서비스 약관 개인정보 보호 정책 읽기 확인"), 2);
  EXPECT_GT(Font::preparedPending(), 0u);
  font.reset();
  Font::purgeCache();
  Font::waitForPrepared();
  EXPECT_EQ(Font::preparedPending(), 0u);

  font = Font::load(kFontFile, kSize);  // a new font is prepared as before
  font->prepare(glyphsOf(*font, "가"), 0);
  Font::waitForPrepared();
  EXPECT_EQ(Font::preparedPending(), 1u);
}

// A label asks for its fill and outline glyphs when laid out, and its first frame takes them.
TEST_F(GlyphPreloadTest, ALabelsFirstFrameTakesTheGlyphsMadeSinceItWasLaidOut) {
  testing::Harness h;
  Scene* scene = Scene::create();
  h.director().runWithScene(scene);
  h.step();
  Label* label = Label::createWithTTF("하나둘", kFontFile, kSize);
  ASSERT_NE(label, nullptr);
  label->enableOutline(Color4B(0, 0, 0, 255), 3);
  scene->addChild(label);
  Font::waitForPrepared();
  EXPECT_EQ(Font::preparedPending(), 6u) << "3 glyphs, filled and outlined";
  h.step();
  EXPECT_EQ(Font::preparedPending(), 0u);
}

// A font file read ahead is the file a plain load reads; one that cannot be read is quiet
// ahead and logged, once, by the load that needs it.
TEST_F(GlyphPreloadTest, AFontFileReadAheadIsTheLoadedOneAndFailuresAreLoggedByTheLoad) {
  std::shared_ptr<Font> plainFont = Font::load(kFontFile, kSize);
  ASSERT_NE(plainFont, nullptr);
  const std::vector<uint32_t> glyphs = glyphsOf(*plainFont, "가A");
  const float advance = plainFont->glyph(U'가').advance;
  plainFont.reset();
  Font::purgeCache();

  LogCapture log;
  const std::string missing = "/nonexistent/font.ttf";
  Font::preloadFile(kFontFile);
  Font::preloadFile(missing);
  std::shared_ptr<Font> font = Font::load(kFontFile, kSize);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(glyphsOf(*font, "가A"), glyphs);
  EXPECT_FLOAT_EQ(font->glyph(U'가').advance, advance);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(Font::load(missing, kSize), nullptr);
  EXPECT_EQ(Font::load(missing, kSize), nullptr);
  ASSERT_EQ(log.lines().size(), 2u) << "each load that fails says so";
  EXPECT_NE(log.lines()[0].find(missing), std::string::npos);

  Font::preloadFile(missing);
  Font::purgeCache();  // drops the read on its way
  EXPECT_EQ(Font::load(missing, kSize), nullptr);
  EXPECT_EQ(log.lines().size(), 3u);
}

// A face made ahead lays out and rasterises as one load() opens, whether load() comes while it
// is still being made or after; one that cannot be made is quiet ahead and logged by load().
TEST_F(GlyphPreloadTest, AFaceMadeAheadIsTheLoadedOneAndFailuresAreLoggedByTheLoad) {
  const std::string text = "서비스 약관 Privacy 123";
  std::shared_ptr<Font> plainFont = Font::load(kFontFile, kSize);
  ASSERT_NE(plainFont, nullptr);
  const std::vector<uint32_t> glyphs = glyphsOf(*plainFont, text);
  std::vector<float> advances;
  for (char32_t c : decodeUtf8(text)) advances.push_back(plainFont->glyph(c).advance);
  const std::vector<Font::Bitmap> expected = plain(glyphs, 2);
  const float lineHeight = plainFont->lineHeight();
  plainFont.reset();

  for (const bool wait : {false, true}) {
    SCOPED_TRACE(wait ? "made" : "at once");
    Font::purgeCache();
    Font::preload(kFontFile, kSize);
    if (wait) Font::waitForPrepared();
    std::shared_ptr<Font> font = Font::load(kFontFile, kSize);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(Font::load(kFontFile, kSize), font) << "one font per file and size";
    EXPECT_FLOAT_EQ(font->lineHeight(), lineHeight);
    EXPECT_EQ(glyphsOf(*font, text), glyphs);
    size_t i = 0;
    for (char32_t c : decodeUtf8(text)) EXPECT_FLOAT_EQ(font->glyph(c).advance, advances[i++]);
    for (i = 0; i < glyphs.size(); ++i) expectSame(font->rasterise(glyphs[i], 2), expected[i]);
  }

  LogCapture log;
  const std::string missing = "/nonexistent/face.ttf";
  Font::preload(missing, kSize);
  Font::preload(HANGUL_SOURCE_DIR "/README.md", kSize);  // not a font
  Font::waitForPrepared();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(Font::load(missing, kSize), nullptr);
  EXPECT_EQ(Font::load(HANGUL_SOURCE_DIR "/README.md", kSize), nullptr);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_NE(log.lines()[0].find(missing), std::string::npos);
  EXPECT_NE(log.lines()[1].find("README.md"), std::string::npos);
}

}  // namespace
}  // namespace engine
