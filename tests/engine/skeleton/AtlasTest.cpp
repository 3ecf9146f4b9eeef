/*
 * Checks the atlas text parser and the texture coordinates worked out from its regions, both
 * directly and through the skeleton reader, which turns regions into attachment corners. The tests
 * use either the small fixture atlas or text written inline, so the expected numbers can be worked
 * out by hand. A failed parse or read gives a null pointer and fills the error string, which the
 * checks then search.
 */
#include "engine/skeleton/Atlas.h"

#include <gtest/gtest.h>

#include "SkeletonFixture.h"
#include "engine/skeleton/SkeletonJson.h"

using namespace engine::skeleton;

TEST(Atlas, ReadsPagesAndRegionsAsTheBuilderWritesThem) {
  auto atlas = skeleton_test::heroAtlas();
  ASSERT_TRUE(atlas);
  ASSERT_EQ(atlas->pages().size(), 1u);
  EXPECT_EQ(atlas->pages()[0].file, "hero.png");
  EXPECT_EQ(atlas->pages()[0].width, 32);
  EXPECT_TRUE(atlas->pages()[0].linear);
  const AtlasRegion* head = atlas->findRegion("head");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->x, 20);
  EXPECT_EQ(head->width, 10);
  EXPECT_EQ(head->originalHeight, 10);
  EXPECT_EQ(atlas->findRegion("tail"), nullptr);
  // Bottom-left, bottom-right, top-right, top-left; v grows downwards.
  RegionUVs uv = atlas->uvs(*head);
  // The head spans x 20 to 30 and y 0 to 10 on a page 32 pixels wide and high, so its bottom
  // corners take v = 10/32 and its top ones 0.
  const float u[4] = {20 / 32.f, 30 / 32.f, 30 / 32.f, 20 / 32.f};
  const float v[4] = {10 / 32.f, 10 / 32.f, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(uv.u[i], u[i]) << i;
    EXPECT_FLOAT_EQ(uv.v[i], v[i]) << i;
  }
}

TEST(Atlas, RotatedAndTrimmedRegionsMapOntoTheAttachment) {
  // The `split` line under the leg has to be accepted, though no check depends on its values.
  const char* text =
      "page.png\nsize: 100, 50\nfilter: Nearest, Nearest\n"
      "arm\n  rotate: true\n  xy: 10, 20\n  size: 30, 10\n"
      "leg\n  xy: 0, 0\n  size: 8, 6\n  orig: 10, 10\n  offset: 1, 2\n  split: 1, 1, 1, 1\n";
  std::string error;
  auto atlas = Atlas::parse(text, error);
  ASSERT_TRUE(atlas) << error;
  EXPECT_FALSE(atlas->pages()[0].linear);
  // A 30 x 10 picture stored on its side covers 10 x 30 pixels; its bottom-left corner is at
  // the page rectangle's top-left, its bottom-right at the bottom-left.
  RegionUVs arm = atlas->uvs(*atlas->findRegion("arm"));
  // On the 100 x 50 page the arm covers x 10 to 20 and y 20 to 50, so u runs from 0.1 to 0.2 and v
  // from 20/50 = 0.4 to 50/50 = 1.
  EXPECT_FLOAT_EQ(arm.u[0], 0.1f);
  EXPECT_FLOAT_EQ(arm.v[0], 0.4f);
  EXPECT_FLOAT_EQ(arm.u[1], 0.1f);
  EXPECT_FLOAT_EQ(arm.v[1], 1.0f);
  EXPECT_FLOAT_EQ(arm.u[2], 0.2f);
  EXPECT_FLOAT_EQ(arm.v[2], 1.0f);

  // Trimmed: the 8 x 6 picture sits 1 right and 2 up inside its 10 x 10 original, drawn at
  // twice the size.
  std::string json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
      "skins": {"default": {"s": {"leg": {"width": 20, "height": 20}}}}})";
  auto data = SkeletonJson::read(json, atlas, 1, "trim.json", error);
  ASSERT_TRUE(data) << error;
  const auto& c = data->attachments[0].corners;
  // Corners are measured from the centre of the 20 x 20 original: left is -10 + 1 * 2 = -8, right
  // is -8 + 8 * 2 = 8, bottom is -10 + 2 * 2 = -6 and top is -6 + 6 * 2 = 6.
  const float expected[8] = {-8, -6, 8, -6, 8, 6, -8, 6};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(c[i], expected[i]) << i;
}

TEST(Atlas, PageWithoutSizeTakesItsPicturesOnceKnown) {
  std::string error;
  auto atlas = Atlas::parse("page.png\nr\n  xy: 2, 0\n  size: 4, 4\n", error);
  ASSERT_TRUE(atlas) << error;
  // A missing size is no parse error; the page stays at 0 until someone sets it, and only reading
  // a skeleton that uses the page fails.
  EXPECT_EQ(atlas->pages()[0].width, 0);
  std::string json = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
      "skins": [{"name": "default", "attachments": {"s": {"r": {}}}}]})";
  EXPECT_FALSE(SkeletonJson::read(json, atlas, 1, "nosize.json", error));
  EXPECT_NE(error.find("atlas page 'page.png' has no size"), std::string::npos) << error;
  // The same atlas object is completed in place, so the second read succeeds without parsing the
  // text again.
  atlas->setPageSize(0, 8, 4);
  auto data = SkeletonJson::read(json, atlas, 1, "nosize.json", error);
  ASSERT_TRUE(data) << error;
  // The region spans x 2 to 6 on a page now 8 wide: 2/8 and 6/8.
  EXPECT_FLOAT_EQ(data->attachments[0].uvs.u[0], 0.25f);
  EXPECT_FLOAT_EQ(data->attachments[0].uvs.u[1], 0.75f);
}

TEST(Atlas, BadTextNamesTheLine) {
  struct Case {
    const char* text;
    const char* where;
  };
  const Case cases[] = {
      {"page.png\nsize: big\n", "line 2"},
      {"page.png\nsize: 8,8\nr\n  xy: 1\n", "line 4: bad 'xy' of region 'r'"},
      {"page.png\nsize: 8,8\nr\n  size: -1, 2\n", "line 4"},
      {"page.png\nsize: 8,8\nr\n  size: 0, 0\n", "region 'r' has no size"},
      // Numbers an int cannot hold.
      {"page.png\nsize: nan, 8\n", "line 2"},
      {"page.png\nsize: 8,8\nr\n  xy: 1e30, 0\n", "line 4: bad 'xy' of region 'r'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Atlas::parse(c.text, error)) << c.where;
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
  }
}
