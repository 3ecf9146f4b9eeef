/*
 * Checks Label by laying out real TrueType text and measuring the result: growing widths, wrapping
 * at a given width, relayout after each style change, outline and shadow geometry, and a font that
 * cannot be found. Most tests get their label from the fixture's helper and compare content size
 * with line count and line height. The drawing tests skip the scene and call draw() on a DrawList
 * of their own, between begin() and the reading of its commands.
 */
#include "engine/scene/Label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/DrawList.h"
#include "engine/render/GlyphAtlas.h"

namespace engine {
namespace {

// The face the game's own font is made from (fonts-nanum).
constexpr const char* kFontFile = "/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf";

struct LabelTest : ::testing::Test {
  // No test here releases its labels, so the pool is emptied after each test and nothing carries
  // over to the next.
  void TearDown() override { AutoreleasePool::getInstance().drain(); }
  // With the default empty dimensions the label has no box, and its content size is the natural
  // size of the text.
  static Label* label(const std::string& text, float size = 30, Size dimensions = Size()) {
    Label* l = Label::createWithTTF(text, kFontFile, size, dimensions, TextAlign::Center);
    EXPECT_NE(l, nullptr);
    return l;
  }
};

TEST_F(LabelTest, WidthGrowsWithTheTextInKoreanAndEnglish) {
  const std::vector<std::vector<std::string>> series = {{"가", "가나", "가나다 라"},
                                                        {"i", "it", "it is"}};
  for (const auto& texts : series) {
    // Starting at 0 makes the first string of a series prove that it has a width at all.
    float previous = 0;
    for (const std::string& t : texts) {
      SCOPED_TRACE(t);
      Label* l = label(t);
      EXPECT_GT(l->getContentSize().width, previous);
      EXPECT_FLOAT_EQ(l->getContentSize().height, l->getLineHeight());
      previous = l->getContentSize().width;
    }
  }
}

TEST_F(LabelTest, AWrapWidthWrapsALongMessageAndReportsItsHeight) {
  const std::string message =
      "네트워크에 연결되어 있지 않습니다. 네트워크 연결 상태를 확인한 후 다시 시도해 주세요. "
      "Please check the network connection and try again.";
  Label* l = label(message, 25);
  const float natural = l->getContentSize().width;
  // If the text already fitted into 600, the wrapping checks below would prove nothing, so the
  // test stops here.
  ASSERT_GT(natural, 600);
  // Height 0 leaves the height to the text: the width is taken as given and the height becomes
  // lines times line height.
  l->setDimensions(600, 0);
  EXPECT_FLOAT_EQ(l->getContentSize().width, 600);
  ASSERT_GE(l->getStringNumLines(), 2);
  EXPECT_FLOAT_EQ(l->getContentSize().height, l->getStringNumLines() * l->getLineHeight());
  for (float w : l->getLayout().lineWidths) EXPECT_LE(w, 600);

  // A fixed box (the story page's 1010 x rows * 42) keeps its size.
  l->setDimensions(1010, 2 * 42);
  EXPECT_EQ(l->getContentSize(), Size(1010, 84));
}

TEST_F(LabelTest, EveryStyleChangeLaysTheTextOutAgain) {
  // The changes below pile up on this one label, while "one" keeps the size it had before them.
  Label* l = label("가나다라\n마바");
  const Size one = l->getContentSize();
  EXPECT_EQ(l->getStringNumLines(), 2);

  l->setLineHeight(45);
  EXPECT_FLOAT_EQ(l->getContentSize().height, 90);

  l->setAdditionalKerning(-1);  // four glyphs on the widest line: three gaps
  EXPECT_NEAR(l->getContentSize().width, one.width - 3, 0.01);

  l->setFontSize(60);
  // The kerning of -1 is still in force and does not grow with the font, so its 3 points are added
  // back before comparing with twice the old width.
  EXPECT_NEAR(l->getContentSize().width + 3, 2 * one.width, 0.05 * one.width);  // hinted advances

  l->setString("가");
  EXPECT_EQ(l->getStringNumLines(), 1);
  EXPECT_LT(l->getContentSize().width, one.width);

  // Shrinking a button text to fit, as a layout does: an integer size, laid out again.
  Label* button = label("다시 시도하기 버튼", 23);
  // The cast rounds down, so the result errs on the narrow side: a width of 200 gives 23 * 0.6 =
  // 13.8, hence 13. The min() with 1 keeps a text that already fits from growing.
  const float shrunk = static_cast<int>(23 * std::min(120 / button->getContentSize().width, 1.0f));
  button->setTTFConfig(TTFConfig{kFontFile, shrunk});
  EXPECT_LE(button->getContentSize().width, 120);
  EXPECT_FLOAT_EQ(button->getFontSize(), shrunk);
}

TEST_F(LabelTest, OutlineAndShadowAreDrawnAroundTheGlyphs) {
  Label* plain = label("한글");
  Label* l = label("한글");
  l->setTextColor(Color4B(255, 0, 0, 255));
  l->enableOutline(Color4B(0, 0, 0, 255), 2);
  l->enableShadow(Color4B(0, 0, 0, 255), Size(0, -3), 0);
  // An outline of 2 adds 2 on both sides, 4 in all. The shadow adds nothing to the size.
  EXPECT_FLOAT_EQ(l->getContentSize().width, plain->getContentSize().width + 4);
  EXPECT_FLOAT_EQ(l->getContentSize().height, plain->getContentSize().height + 4);
  l->setOpacity(128);
  l->setAnchorPoint(Vec2(0, 0));

  GlyphAtlas atlas;
  DrawList list(&atlas);
  list.begin(Size(1024, 614));
  AffineTransform at;
  at.tx = 100;
  at.ty = 50;
  l->draw(list, at);
  list.end();
  // Bottom to top: shadow, outline, fill, two glyphs each, in one batch of their page.
  ASSERT_EQ(list.commands().size(), 1u);
  const DrawList::Command& batch = list.commands()[0];
  ASSERT_EQ(batch.vertexCount, 3u * 2 * 4);
  const Vertex* v = list.vertexData() + batch.vertexStart;
  // A layer is two glyphs of four vertices, so layer n starts at vertex 8n. The box grows from its
  // first vertex over the other seven.
  const auto bounds = [&](int layer) {
    Rect r(v[layer * 8].position, Size());
    for (int i = 1; i < 8; ++i) r = r.unionWithRect(Rect(v[layer * 8 + i].position, Size()));
    return r;
  };
  const Rect shadow = bounds(0), outline = bounds(1), fill = bounds(2);
  // The shadow is the outline moved 3 lower; the outline grows every glyph by 2 each side.
  EXPECT_FLOAT_EQ(shadow.getMinX(), outline.getMinX());
  EXPECT_FLOAT_EQ(shadow.getMinY(), outline.getMinY() - 3);
  EXPECT_NEAR(outline.getMinX(), fill.getMinX() - 2, 1);
  EXPECT_NEAR(outline.getMaxY(), fill.getMaxY() + 2, 1);
  // Inside the outline margin, moved by the node's transform.
  EXPECT_GE(fill.getMinX(), 100 + 2 - 1);
  EXPECT_LE(fill.getMaxX(), 100 + l->getContentSize().width);
  // Premultiplied and faded by the node's opacity.
  EXPECT_EQ(v[16].color, Color4B(128, 0, 0, 128));
  // Black stays 0 when premultiplied, so only alpha shows the fade: 255 * 128 / 255 = 128. Vertex
  // 8 opens the outline and vertex 0 the shadow.
  EXPECT_EQ(v[8].color, Color4B(0, 0, 0, 128));
  EXPECT_EQ(v[0].color, Color4B(0, 0, 0, 128));
}

TEST_F(LabelTest, AMissingFontGivesALabelThatShowsNothing) {
  std::vector<std::string> lines;
  setLogToStderr(false);
  const auto id = addLogObserver([&](const std::string& line) { lines.push_back(line); });
  Label* l = Label::createWithTTF("가나", "font/missing.ttf", 30, Size(200, 0));
  // The observer writes into a local vector, so it is removed before the first ASSERT could leave
  // the test early.
  removeLogObserver(id);
  setLogToStderr(true);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->getFont(), nullptr);
  // Without a font the size is simply the requested box.
  EXPECT_EQ(l->getContentSize(), Size(200, 0));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("font/missing.ttf"), std::string::npos);
  GlyphAtlas atlas;
  DrawList list(&atlas);
  list.begin(Size(1024, 614));
  l->draw(list, AffineTransform());
  EXPECT_TRUE(list.commands().empty());
}

}  // namespace
}  // namespace engine
