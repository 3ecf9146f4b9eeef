/*
 * Checks how skeleton JSON becomes bones, slots, attachments and animations, and how a malformed
 * file is refused. The well-formed cases read the hero fixture or a minimal text built around one
 * curve, and look at single values of the result. The malformed ones need a null result and an
 * error that names the key at fault. Both results come from the same call, so the error string is
 * worth reading only when no data is returned.
 */
#include "engine/skeleton/SkeletonJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkeletonFixture.h"
#include "engine/base/Log.h"
#include "tests/LogCapture.h"

using namespace engine::skeleton;
using skeleton_test::hero;
using skeleton_test::heroAtlas;
using skeleton_test::readFixture;

TEST(SkeletonJson, ReadsTheFixtureAndLogsEachSkippedKindOnce) {
  // Must exist before `hero()` runs, because the skipped kinds are logged during the read.
  LogCapture logs;
  auto data = hero();
  ASSERT_TRUE(data);
  ASSERT_EQ(data->bones.size(), 3u);
  EXPECT_EQ(data->bones[2].name, "head");
  EXPECT_EQ(data->bones[2].parent, 1);
  EXPECT_FLOAT_EQ(data->bones[2].y, 20);
  ASSERT_EQ(data->slots.size(), 2u);
  // A slot refers to its attachment by number, and the lookup by slot and name must lead to the
  // same one.
  EXPECT_EQ(data->slots[1].attachment, data->findAttachment(1, "head"));
  EXPECT_EQ(data->attachments.size(), 2u);  // the bounding box is not a region
  ASSERT_NE(data->findAnimation("idle"), nullptr);
  EXPECT_FLOAT_EQ(data->findAnimation("idle")->duration, 1);
  EXPECT_FLOAT_EQ(data->findAnimation("wave")->duration, 0.5f);
  EXPECT_EQ(data->findAnimation("missing"), nullptr);
  ASSERT_EQ(logs.lines().size(), 2u);  // 'boundingbox' attachments, 'events' timelines
  for (const std::string& line : logs.lines()) EXPECT_NE(line.find("hero.json"), std::string::npos);
}

TEST(SkeletonJson, LengthsPositionsAndTranslationsFollowTheScale) {
  // The same file is read twice at different scales, so the values can be compared with each other
  // without repeating the fixture's numbers here.
  auto one = hero(1), two = hero(2);
  ASSERT_TRUE(one && two);
  EXPECT_FLOAT_EQ(two->bones[1].y, 2 * one->bones[1].y);
  EXPECT_FLOAT_EQ(two->bones[1].length, 2 * one->bones[1].length);
  // Four corners with an x and a y each make 8 values.
  for (size_t i = 0; i < 8; ++i)
    EXPECT_FLOAT_EQ(two->attachments[1].corners[i], 2 * one->attachments[1].corners[i]);
  const BoneKey& key1 = one->findAnimation("wave")->bones[0].keys[1];
  const BoneKey& key2 = two->findAnimation("wave")->bones[0].keys[1];
  EXPECT_FLOAT_EQ(key2.x, 2 * key1.x);
  // Angles are not lengths.
  EXPECT_FLOAT_EQ(two->findAnimation("idle")->bones[0].keys[1].x, 10);
}

TEST(SkeletonJson, CurveForms) {
  struct Case {
    const char* key;
    Curve::Kind kind;
    float cx1, cy1, cx2, cy2;
  };
  // Control points that are not given fall back to (0, 0) and (1, 1). A lone `"curve": 0.5`
  // therefore sets only the first value and gives 0.5, 0, 1, 1, while the array form and the `c2`
  // to `c4` form spell out all four and must agree.
  const Case cases[] = {
      {R"({"time": 0})", Curve::Kind::Linear, 0, 0, 1, 1},
      {R"({"time": 0, "curve": "stepped"})", Curve::Kind::Stepped, 0, 0, 1, 1},
      {R"({"time": 0, "curve": 0.1, "c2": 0.2, "c3": 0.3, "c4": 0.4})", Curve::Kind::Bezier, 0.1f,
       0.2f, 0.3f, 0.4f},
      {R"({"time": 0, "curve": 0.5})", Curve::Kind::Bezier, 0.5f, 0, 1, 1},
      {R"({"time": 0, "curve": [0.1, 0.2, 0.3, 0.4]})", Curve::Kind::Bezier, 0.1f, 0.2f, 0.3f,
       0.4f},
  };
  for (const Case& c : cases) {
    // Puts the key under test first and a plain one at time 1 after it, so its curve has an
    // interval to shape. With no skins in the text, a null atlas is enough.
    std::string text = R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root":
        {"rotate": [)" +
                       std::string(c.key) + R"(, {"time": 1}]}}}}})";
    std::string error;
    auto data = SkeletonJson::read(text, nullptr, 1, "curve.json", error);
    ASSERT_TRUE(data) << c.key << ": " << error;
    // The text has one animation, one timeline and the tested key in front, so each index here is
    // 0.
    const Curve& curve = data->animations[0].bones[0].keys[0].curve;
    EXPECT_EQ(curve.kind, c.kind) << c.key;
    EXPECT_FLOAT_EQ(curve.cx1, c.cx1) << c.key;
    EXPECT_FLOAT_EQ(curve.cy1, c.cy1) << c.key;
    EXPECT_FLOAT_EQ(curve.cx2, c.cx2) << c.key;
    EXPECT_FLOAT_EQ(curve.cy2, c.cy2) << c.key;
  }
}

TEST(SkeletonJson, MalformedFilesFailWithTheKeyNamed) {
  // Cutting a file known to be good ensures that the first case fails through the cut and nothing
  // else.
  const std::string good = readFixture("hero.json");
  struct Case {
    std::string text;
    const char* where;  // expected in the error
  };
  // Expected places are written as a path of names and indices, as in `bones[0].y`. Text that is
  // not complete JSON has no such path and is reported by offset instead. `1e39` is a valid JSON
  // number but above the largest float, about 3.4e38, so it must be refused and not turned into
  // infinity. Key times may not run backwards, hence the complaint about the second key,
  // `rotate[1]`. The last case nests 100,000 arrays and must end in an error, not exhaust the
  // stack.
  const Case cases[] = {
      {good.substr(0, good.size() / 2), "offset"},
      {"", "offset"},
      {"[1, 2]", "top level"},
      {R"({"slots": []})", "bones"},
      {R"({"bones": []})", "bones"},
      {R"({"bones": {"name": "root"}})", "bones"},
      {R"({"bones": [{"name": "root", "y": "10"}]})", "bones[0].y"},
      {R"({"bones": [{"name": "root", "y": 1e39}]})", "bones[0].y: out of range"},
      {R"({"bones": [{"x": 1}]})", "bones[0].name"},
      {R"({"bones": [{"name": 5}]})", "bones[0].name"},
      {R"({"bones": [{"name": "a"}, {"name": "a"}]})", "bones[1].name"},
      {R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "leg"}]})", "bones[1].parent"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "leg"}]})",
       "slots[0].bone"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "color": "red"}]})",
       "slots[0].color"},
      {R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
          "skins": [{"name": "default", "attachments": {"s": {"x": {"width": 5}}}}]})",
       "region 'x'"},
      {R"({"bones": [{"name": "root"}], "skins": [{"name": "default", "attachments": {"t": {}}}]})",
       "unknown slot"},
      {R"({"bones": [{"name": "root"}], "skins": 3})", "skins"},
      {R"({"bones": [{"name": "root"}], "animations": []})", "animations"},
      {R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"leg": {}}}}})",
       "animations.a.bones.leg"},
      {R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"rotate":
          [{"time": 1}, {"time": 0.5}]}}}}})",
       "animations.a.bones.root.rotate[1].time"},
      {R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"rotate":
          [{"time": 0, "curve": "wobbly"}]}}}}})",
       "rotate[0].curve"},
      {R"({"bones": [{"name": "root"}], "animations": {"a": {"slots": {"s": {}}}}})",
       "animations.a.slots.s"},
      {std::string(100000, '[') + std::string(100000, ']'), "top level"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto data = SkeletonJson::read(c.text, heroAtlas(), 1, "bad.json", error);
    EXPECT_FALSE(data) << c.where;
    // Looks for the place anywhere in the message, so the wording around it can change without
    // breaking the test.
    EXPECT_NE(error.find(c.where), std::string::npos) << "'" << error << "' lacks " << c.where;
  }
}
