/*
 * Checks how a nine-part panel is cut and stretched by drawing a frame into a recorder and reading
 * the vertices back. The fixture points file lookup at the test assets, runs an empty scene and
 * then makes its recorder the renderer. A test adds a panel to that scene; drawGrid steps the
 * harness and reduces the recorded 4 x 4 vertex grid to its cutting lines in position and texture
 * space. The frame and texture caches are singletons, so teardown empties them between tests.
 */
#include "engine/scene/Scale9Sprite.h"

#include <gtest/gtest.h>

#include "engine/asset/FileUtils.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"
#include "tests/LogCapture.h"
#include "tests/engine/scene/VertexRecorder.h"

namespace engine {
namespace {

class Scale9SpriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileUtils::getInstance().setSearchRoot(std::string(HANGUL_SOURCE_DIR) +
                                           "/tests/fixtures/asset");
    scene = Scene::create();
    h.run(scene);
    h.director().setRenderer(&recorder);
  }
  void TearDown() override {
    // The recorder is declared after the harness and so destroyed before it; the director must let
    // go of it first.
    h.director().setRenderer(nullptr);
    SpriteFrameCache::getInstance().removeAll();
    TextureCache::getInstance().removeAll();
  }
  // Draws one frame and returns the grid's x lines (bottom row) and y lines (left column).
  void drawGrid(std::vector<float>& xs, std::vector<float>& ys, std::vector<float>& us,
                std::vector<float>& vs) {
    h.step();
    ASSERT_EQ(recorder.calls.size(), 1u);
    const VertexRecorder::Call& call = recorder.calls[0];
    ASSERT_EQ(call.vertices.size(), 16u);
    // Nine cells of two triangles with three corners each: 9 * 2 * 3 = 54 indices over the 16
    // shared vertices.
    ASSERT_EQ(call.indices.size(), 54u);
    xs.clear(), ys.clear(), us.clear(), vs.clear();
    for (int i = 0; i < 4; ++i) {
      xs.push_back(call.vertices[i].position.x);
      us.push_back(call.vertices[i].texCoord.x);
      ys.push_back(call.vertices[i * 4].position.y);
      vs.push_back(call.vertices[i * 4].texCoord.y);
    }
  }

  testing::Harness h;
  VertexRecorder recorder;
  Scene* scene = nullptr;
};

// sheet.png is 64 x 32: insets (10, 8, 44, 16) leave 10-point sides and 8-point top and bottom.
TEST_F(Scale9SpriteTest, CornersKeepTheirSizeAtAnyContentSize) {
  // At 200 x 100 the far lines lie at 200 - 10 = 190 and 100 - 8 = 92. At width 10 the two
  // 10-point sides do not fit, so both shrink to 5 and the middle column has no width.
  struct Case {
    Size size;
    std::vector<float> xs, ys;
  } cases[] = {
      {{200, 100}, {0, 10, 190, 200}, {0, 8, 92, 100}},
      {{64, 32}, {0, 10, 54, 64}, {0, 8, 24, 32}},
      {{10, 100}, {0, 5, 5, 10}, {0, 8, 92, 100}},  // narrower than two sides: they shrink
  };
  Scale9Sprite* panel = Scale9Sprite::create("sheet.png", Rect(10, 8, 44, 16));
  ASSERT_NE(panel, nullptr);
  panel->setAnchorPoint(Vec2());
  scene->addChild(panel);
  EXPECT_EQ(panel->getContentSize(), Size(64, 32));
  EXPECT_EQ(panel->getResourceName(), "sheet.png");
  std::vector<float> xs, ys, us, vs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size.width);
    panel->setContentSize(c.size);
    drawGrid(xs, ys, us, vs);
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(ys, c.ys);
    // The picture is always cut at the same lines.
    EXPECT_EQ(us, (std::vector<float>{0, 10 / 64.0f, 54 / 64.0f, 1}));
    // The bottom row comes first while v grows downwards, so v falls from 1 to 0 through (8 + 16)
    // / 32 and 8 / 32.
    EXPECT_EQ(vs, (std::vector<float>{1, 24 / 32.0f, 8 / 32.0f, 0}));
  }
}

TEST_F(Scale9SpriteTest, WithoutInsetsTheMiddleThirdStretchesAndFramesMayBeRotated) {
  ASSERT_TRUE(SpriteFrameCache::getInstance().addSheet("sheet_format3.plist"));
  Scale9Sprite* panel = Scale9Sprite::createWithSpriteFrameName("b.png");
  ASSERT_NE(panel, nullptr);
  // The picture is 12 x 6, so its middle third starts at (4, 2) and measures 4 x 2.
  EXPECT_EQ(panel->getCapInsets(), Rect(4, 2, 4, 2));
  panel->setAnchorPoint(Vec2());
  panel->setPreferredSize(Size(120, 60));
  scene->addChild(panel);
  std::vector<float> xs, ys, us, vs;
  drawGrid(xs, ys, us, vs);
  EXPECT_EQ(xs, (std::vector<float>{0, 4, 116, 120}));
  EXPECT_EQ(ys, (std::vector<float>{0, 2, 58, 60}));
  // Turned storage at (16, 2): moving right in the picture moves down in the texture.
  const VertexRecorder::Call& call = recorder.calls[0];
  // The stored region is 6 wide and 12 high: it ends at 16 + 6 = 22 across and 2 + 12 = 14 down.
  EXPECT_TRUE(call.vertices[0].texCoord.fuzzyEquals(Vec2(16 / 64.0f, 2 / 32.0f), 1e-6f));
  EXPECT_TRUE(call.vertices[3].texCoord.fuzzyEquals(Vec2(16 / 64.0f, 14 / 32.0f), 1e-6f));
  EXPECT_TRUE(call.vertices[15].texCoord.fuzzyEquals(Vec2(22 / 64.0f, 14 / 32.0f), 1e-6f));
}

TEST_F(Scale9SpriteTest, MissingPicturesGiveNullAndInsetsStayInside) {
  LogCapture log;
  EXPECT_EQ(Scale9Sprite::create("missing.png"), nullptr);
  EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("missing_frame.png"), nullptr);
  EXPECT_EQ(log.count({"missing.png"}), 1u);
  EXPECT_EQ(log.count({"missing_frame.png"}), 1u);

  Scale9Sprite* panel = Scale9Sprite::create("sheet.png", Rect(60, -5, 100, 100));
  ASSERT_NE(panel, nullptr);
  // The insets are cut to the 64 x 32 picture: 64 - 60 = 4 points of width remain, and y moves
  // from -5 to 0.
  EXPECT_EQ(panel->getCapInsets(), Rect(60, 0, 4, 32));
}

}  // namespace
}  // namespace engine
