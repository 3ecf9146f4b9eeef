/*
 * Builds small skeletons and compares their world transforms, setup pose and bounding box with
 * values worked out by hand. The transform test parses a two-bone JSON text into shared data,
 * makes a Skeleton from it and maps a point through the child bone's world matrix. The other tests
 * take the hero fixture, where local values changed on a bone reach the matrices through
 * updateWorldTransform().
 */
#include "engine/skeleton/Skeleton.h"

#include <gtest/gtest.h>

#include <string>

#include "SkeletonFixture.h"
#include "engine/skeleton/SkeletonJson.h"

using namespace engine::skeleton;

namespace {

// A root and one child bone at (10, 0) with the given local transform.
std::shared_ptr<const SkeletonData> chain(const std::string& root, const std::string& child) {
  // Both texts are pasted straight after a complete field, so each must be empty or start with a
  // comma.
  std::string json = R"({"bones": [{"name": "root")" + root + R"(},
      {"name": "child", "parent": "root", "x": 10)" +
                     child + "}]}";
  std::string error;
  auto data = SkeletonJson::read(json, nullptr, 1, "chain.json", error);
  EXPECT_TRUE(data) << error;
  return data;
}

void expectRect(const engine::Rect& r, const engine::Rect& expected) {
  EXPECT_TRUE(r.origin.fuzzyEquals(expected.origin, 1e-4f) &&
              engine::Vec2(r.size.width, r.size.height)
                  .fuzzyEquals({expected.size.width, expected.size.height}, 1e-4f))
      << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height;
}

engine::Vec2 toWorld(const Bone& b, float x, float y) {
  return {b.a * x + b.b * y + b.worldX, b.c * x + b.d * y + b.worldY};
}

}  // namespace

TEST(Skeleton, WorldTransformComposesRotationScaleAndShear) {
  struct Case {
    const char* root;
    const char* child;
    engine::Vec2 local;     // a point in the child's space
    engine::Vec2 expected;  // where it lands in skeleton space
  };
  // Case four, traced: the child's 90 degree turn sends (1, 0) to (0, 1), its offset gives (10,
  // 1), the root's scaleY makes that (10, 3) and its position (15, 8).
  const Case cases[] = {
      {"", "", {0, 0}, {10, 0}},
      {R"(, "rotation": 90)", "", {0, 0}, {0, 10}},
      {R"(, "rotation": 90)", R"(, "scaleX": 2)", {1, 0}, {0, 12}},
      {R"(, "x": 5, "y": 5, "scaleY": 3)", R"(, "rotation": 90)", {1, 0}, {15, 8}},
      {"", R"(, "shearY": -45)", {0, 1}, {10.70710678f, 0.70710678f}},
      {"", R"(, "shearX": 90, "scaleY": 2)", {1, 1}, {10, 3}},
      {R"(, "rotation": 180, "scaleX": -1)", R"(, "y": 4)", {0, 0}, {10, -4}},
  };
  for (const Case& c : cases) {
    auto data = chain(c.root, c.child);
    ASSERT_TRUE(data);
    Skeleton skeleton(data);
    skeleton.updateWorldTransform();
    engine::Vec2 p = toWorld(skeleton.bones()[1], c.local.x, c.local.y);
    EXPECT_TRUE(p.fuzzyEquals(c.expected, 1e-4f))
        << c.root << " / " << c.child << ": " << p.x << ", " << p.y;
  }
}

TEST(Skeleton, SetupPoseRestoresBonesAndSlotsAndGivesTheBox) {
  auto data = skeleton_test::hero();
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  // Body 20 x 20 centred 10 up; head 10 x 10 centred 35 up.
  engine::Rect setup = skeleton.bounds();
  // The box is the union of both pictures: x from -10 to 10 comes from the body, y from 0 to 40
  // from the body's foot to the head's top.
  expectRect(setup, engine::Rect(-10, 0, 20, 40));

  Bone& head = skeleton.bones()[2];
  head.rotation = 45;
  head.x = 3;
  head.scaleY = 2;
  head.shearX = 7;
  skeleton.slots()[0].attachment = -1;
  skeleton.slots()[1].color = {1, 0, 0, 1};
  skeleton.updateWorldTransform();
  EXPECT_NE(skeleton.bounds(), setup);

  skeleton.setToSetupPose();
  skeleton.updateWorldTransform();
  EXPECT_FLOAT_EQ(head.rotation, 0);
  EXPECT_FLOAT_EQ(head.x, 0);
  EXPECT_FLOAT_EQ(head.y, 20);
  EXPECT_FLOAT_EQ(head.scaleY, 1);
  EXPECT_FLOAT_EQ(head.shearX, 0);
  EXPECT_EQ(skeleton.slots()[1].color, engine::Color4F(1, 1, 1, 1));
  // This also proves that the body's attachment came back: with the head alone the box would be
  // (-5, 30, 10, 10).
  expectRect(skeleton.bounds(), setup);

  // Nothing shown: a zero box.
  for (Slot& slot : skeleton.slots()) slot.attachment = -1;
  EXPECT_EQ(skeleton.bounds(), engine::Rect());
}

TEST(Skeleton, BoxFollowsTheScale) {
  auto data = skeleton_test::hero(0.5f);
  ASSERT_TRUE(data);
  expectRect(Skeleton(data).bounds(), engine::Rect(-5, 0, 10, 20));
}
