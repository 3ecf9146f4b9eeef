/*
 * Plays the hero fixture on harness frames and checks when its listeners fire, how it is placed
 * and coloured, and what is left when its files or animation names are bad. A test adds a node to
 * the fixture's running scene, starts an animation on a numbered track and advances the clock;
 * completions arrive during those frames. Drawing is read back from the harness renderer or the
 * frame's draw list, so it needs a step after each change, while poses and bounds are read from
 * the node directly.
 */
#include "engine/skeleton/SkeletonAnimation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SkeletonFixture.h"
#include "engine/action/ActionInterval.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/schedule/Scheduler.h"
#include "engine/testing/Harness.h"
#include "tests/LogCapture.h"

using engine::Rect;
using engine::SkeletonAnimation;
using engine::testing::Harness;

namespace {

class SkeletonNode : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::FileUtils::getInstance().setSearchRoot(skeleton_test::fixturePath(""));
    scene = engine::Scene::create();
    h.run(scene);
    h.step();
  }
  // The scene is the parent, so the raw pointer is for use while the node stays in it. The scale
  // goes into the skeleton as it is created and is separate from the node's own setScale.
  SkeletonAnimation* hero(float scale = 1) {
    auto* node = SkeletonAnimation::createWithJsonFile("hero.json", "hero.atlas", scale);
    scene->addChild(node);
    return node;
  }
  void expectRect(const Rect& r, const Rect& e) {
    EXPECT_NEAR(r.origin.x, e.origin.x, 1e-3);
    EXPECT_NEAR(r.origin.y, e.origin.y, 1e-3);
    EXPECT_NEAR(r.size.width, e.size.width, 1e-3);
    EXPECT_NEAR(r.size.height, e.size.height, 1e-3);
  }

  Harness h;
  engine::Scene* scene = nullptr;
};

constexpr double kFrame = 1.0 / 60;

}  // namespace

TEST_F(SkeletonNode, CompletesEachLoopInItsFrameAndFreezesWithItsNode) {
  SkeletonAnimation* node = hero();
  std::vector<std::pair<double, int>> done;  // time, loops by track time / duration
  // Track time keeps growing over the loops of the one second "idle", so dividing by the duration
  // and cutting the fraction gives the loops done: just past 2 s it is 2.
  node->setCompleteListener([&](SkeletonAnimation::TrackEntry* e) {
    done.push_back({h.time(), static_cast<int>(e->getTrackTime() / e->getAnimationDuration())});
  });
  double start = h.time();
  ASSERT_NE(node->setAnimation(0, "idle", true), nullptr);
  h.advance(2.5);
  ASSERT_EQ(done.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    // A loop is seen to end in the first frame that reaches its end, so up to one frame late; the
    // extra hundredth absorbs rounding.
    EXPECT_NEAR(done[k].first - start, k + 1, kFrame * 1.01) << k;
    EXPECT_EQ(done[k].second, k + 1);
  }

  // The exit question pauses every target: nothing moves, nothing completes.
  engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
  auto paused = scheduler->pauseAllTargets();
  float rotation = node->getSkeleton()->bones()[1].rotation;
  h.advance(3);
  EXPECT_EQ(done.size(), 2u);
  EXPECT_FLOAT_EQ(node->getSkeleton()->bones()[1].rotation, rotation);
  scheduler->resumeTargets(paused);
  // The track stood at about 2.5 s when it was paused, so half a second more ends the third loop.
  // Had the pause counted, more loops would have completed.
  h.advance(0.5 + kFrame);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[2].second, 3);
}

TEST_F(SkeletonNode, ListenerRestartsItsCharacterAsTheGameDoes) {
  SkeletonAnimation* node = hero();
  int reactions = 0;
  node->setCompleteListener([&](SkeletonAnimation::TrackEntry* e) {
    // The listener belongs to the node, not to a track, so the "idle" it starts on track 0 would
    // call it too; only the "wave" on track 2 counts as a reaction.
    if (e->getTrackIndex() != 2) return;
    ++reactions;
    // This clears the very track whose completion is being reported, so the node must cope with
    // its tracks changing inside the callback.
    node->clearTracks();
    node->setToSetupPose();
    node->setAnimation(0, "idle", true);
  });
  node->setAnimation(0, "idle", true);
  h.advance(0.2);
  node->clearTracks();
  // Clearing the tracks stops the animations but is not relied on to undo the pose they left,
  // hence the reset before the next one starts.
  node->setToSetupPose();
  ASSERT_NE(node->setAnimation(2, "wave", false), nullptr);
  EXPECT_EQ(node->getTrackAnimationNames(), (std::map<int, std::string>{{2, "wave"}}));
  // "wave" lasts half a second; the spare frame makes sure its end is reached, and the restarted
  // "idle" is then still in its first loop.
  h.advance(0.5 + kFrame);
  EXPECT_EQ(reactions, 1);
  EXPECT_EQ(node->getTrackAnimationNames(), (std::map<int, std::string>{{0, "idle"}}));
  EXPECT_FLOAT_EQ(node->getSkeleton()->bones()[2].x,
                  0);  // the wave's translation is gone
}

TEST_F(SkeletonNode, ListenerMayRemoveItsNode) {
  SkeletonAnimation* node = hero();
  // The node leaves its parent in the middle of its own update. The second advanced below runs on
  // past the end of "wave", so frames without the node are covered too.
  node->setCompleteListener([node](SkeletonAnimation::TrackEntry*) { node->removeFromParent(); });
  node->setAnimation(1, "wave", false);
  h.advance(1);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(SkeletonNode, BoundingBoxIsThePoseInTheParent) {
  SkeletonAnimation* node = hero();
  node->setPosition(100, 50);
  node->setScale(2);
  // Body 20 x 20 centred 10 up, head 10 x 10 centred 35 up, doubled around the
  // origin.
  expectRect(node->getBoundingBox(), Rect(80, 50, 40, 80));
  // These bounds are in the skeleton's own space, without the node's position and scale. The
  // parent's box follows from them: -10 * 2 + 100 = 80 and 0 * 2 + 50 = 50, with 20 x 40 doubled
  // to 40 x 80.
  expectRect(node->getSkeletonBounds(), Rect(-10, 0, 20, 40));
  // Posed at once: the head turned 60 degrees reaches further left.
  node->setAnimation(0, "nod", true);
  // No frame has run since setAnimation, so the bounds must already come from the animation's
  // first pose.
  EXPECT_LT(node->getSkeletonBounds().getMinX(), -10.5f);
  node->clearTracks();
  node->setToSetupPose();
  expectRect(node->getBoundingBox(), Rect(80, 50, 40, 80));
  // Scale at creation.
  expectRect(hero(0.5f)->getSkeletonBounds(), Rect(-5, 0, 10, 20));
}

TEST_F(SkeletonNode, DrawsTintedAndFadedInOneBatch) {
  SkeletonAnimation* node = hero();
  node->setPosition(200, 100);
  node->setColor(engine::Color3B(0, 255, 0));
  node->setOpacity(102);  // 0.4
  h.step();
  std::vector<engine::NullRenderer::Draw> draws;
  // Two slots of four corners each make 8 vertices, and two triangles per slot make the 12 indices
  // checked below; the count picks the hero out of the frame's draws.
  for (const auto& d : h.renderer().getDraws())
    if (d.vertexCount == 8) draws.push_back(d);
  ASSERT_EQ(draws.size(), 1u);  // two slots, one page
  const auto& d = draws[0];
  EXPECT_EQ(d.texture, engine::TextureCache::getInstance().find("hero.png"));
  EXPECT_EQ(d.indexCount, 12u);
  // Opacity 102 of 255 is 0.4, and premultiplying scales the green tint with it: 255 * 0.4 = 102.
  EXPECT_EQ(d.color, engine::Color4B(0, 102, 0, 102));  // premultiplied
  expectRect(d.bounds, Rect(190, 100, 20, 40));

  // Opacity 0 draws nothing.
  node->setOpacity(0);
  h.step();
  for (const auto& x : h.renderer().getDraws()) EXPECT_NE(x.vertexCount, 8u);
}

TEST_F(SkeletonNode, FadesAndTintsThroughTheCascade) {
  // A tinted copy under its original, as the game's pulsing leaf: the parent passes its
  // opacity on, the child keeps its own tint.
  SkeletonAnimation* leaf = hero();
  leaf->setCascadeOpacityEnabled(true);
  auto* copy = SkeletonAnimation::createWithJsonFile("hero.json", "hero.atlas");
  copy->setColor(engine::Color3B(0, 255, 0));
  leaf->addChild(copy);
  leaf->runAction(engine::FadeTo::create(1, 0));
  h.advance(0.5);
  // Both skeletons' two slots in one batch of their page: the leaf's corners, then the copy's.
  std::vector<engine::Color4B> colours;
  const engine::DrawList& frame = h.director().getFrame();
  // The two skeletons share one command but differ in colour, so the colours are read from single
  // vertices. Two skeletons of 8 vertices make 16: corner 0 is the leaf's first, corner 8 the
  // copy's.
  for (const auto& c : frame.commands()) {
    if (c.vertexCount != 16) continue;
    for (size_t i : {0, 8}) colours.push_back(frame.vertexData()[c.vertexStart + i].color);
  }
  ASSERT_EQ(colours.size(), 2u);
  // Halfway through the fade from 255 to 0. One frame changes the opacity by about 4, which the
  // tolerance of 5 covers.
  EXPECT_NEAR(colours[0].a, 128, 5);
  EXPECT_EQ(colours[0], engine::Color4B(colours[0].a, colours[0].a, colours[0].a, colours[0].a))
      << "untinted: white, premultiplied";
  EXPECT_EQ(colours[1], engine::Color4B(0, colours[0].a, 0, colours[0].a)) << "tinted green";
  // 1.1 s in all, past the end of the one second fade, so neither skeleton may draw its page any
  // more.
  h.advance(0.6);
  const engine::Texture* page = engine::TextureCache::getInstance().find("hero.png");
  for (const auto& d : h.renderer().getDraws()) EXPECT_NE(d.texture, page);
}

TEST_F(SkeletonNode, FilesShareTheirData) {
  SkeletonAnimation* a = hero();
  SkeletonAnimation* b = hero();
  EXPECT_EQ(a->getSkeleton()->sharedData(), b->getSkeleton()->sharedData());
  // The scale given at creation is part of what is shared: the same files at scale 2 get data of
  // their own.
  EXPECT_NE(hero(2)->getSkeleton()->sharedData(), a->getSkeleton()->sharedData());
}

TEST_F(SkeletonNode, BadFilesGiveAnEmptyNodeAndOneLogLine) {
  // mkdtemp writes the folder's final name over the X's, so it needs a writable array.
  char pattern[] = "/tmp/skeleton_bad_XXXXXX";
  const std::string dir = mkdtemp(pattern);
  auto write = [&](const std::string& name, const std::string& text) {
    FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  };
  const std::string json = skeleton_test::readFixture("hero.json");
  const std::string atlas = skeleton_test::readFixture("hero.atlas");
  write("hero.atlas", atlas);
  write("bad.atlas", "hero.png\nsize: x\n");
  struct Case {
    const char* name;
    std::string text;  // empty: no such file
    const char* atlas;
  };
  // Cases with hero.atlas fail in the JSON, the others in the atlas. The garbage text is given its
  // length because it starts with a zero byte, which would otherwise end it at once.
  const Case cases[] = {
      {"missing.json", "", "hero.atlas"},
      {"truncated.json", json.substr(0, json.size() - 40), "hero.atlas"},
      {"types.json", R"({"bones": [{"name": "root", "rotation": "90"}]})", "hero.atlas"},
      {"nobones.json", R"({"slots": [{"name": "s", "bone": "root"}]})", "hero.atlas"},
      {"garbage.json", std::string("\0\xff{[", 4), "hero.atlas"},
      {"good.json", json, "bad.atlas"},
      {"good.json", json, "nothing.atlas"},
  };
  for (const Case& c : cases) {
    if (!c.text.empty()) write(c.name, c.text);
    const std::string jsonPath = dir + "/" + c.name;
    // A new capture for each case, so the count below is that case's own. It is checked after the
    // calls and two frames, so an empty node that logged again when used would fail.
    LogCapture logs;
    auto* node = SkeletonAnimation::createWithJsonFile(jsonPath, dir + "/" + c.atlas, 1);
    ASSERT_NE(node, nullptr) << c.name;
    scene->addChild(node);
    node->setPosition(30, 40);
    EXPECT_FALSE(node->hasSkeleton()) << c.name;
    EXPECT_EQ(node->setAnimation(0, "idle", true), nullptr);
    EXPECT_EQ(node->addAnimation(0, "idle", true, 1), nullptr);
    node->clearTracks();
    node->setToSetupPose();
    EXPECT_TRUE(node->getTrackAnimationNames().empty());
    expectRect(node->getBoundingBox(), Rect(30, 40, 0, 0));
    h.step(2);
    for (const auto& d : h.renderer().getDraws()) EXPECT_EQ(d.texture, nullptr);
    ASSERT_EQ(logs.lines().size(), 1u) << c.name;
    // The log line must name the file at fault: the atlas where that is the bad one, else the
    // JSON.
    const std::string named = c.atlas == std::string("hero.atlas") ? c.name : c.atlas;
    EXPECT_NE(logs.lines()[0].find(named), std::string::npos) << logs.lines()[0];
    node->removeFromParent();
  }
  for (const char* f : {"hero.atlas", "bad.atlas", "truncated.json", "types.json", "nobones.json",
                        "garbage.json", "good.json"})
    std::remove((dir + "/" + f).c_str());
  // A folder can be removed this way only once it is empty, so a file added to the cases must join
  // the list above.
  std::remove(dir.c_str());
}

TEST_F(SkeletonNode, UnknownAnimationLogsOnceAndReturnsNull) {
  SkeletonAnimation* node = hero();
  node->setAnimation(0, "idle", true);
  // Capturing starts once the hero is loaded, so whatever its loading logs is not counted.
  LogCapture logs;
  EXPECT_EQ(node->setAnimation(0, "dance", false), nullptr);
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_NE(logs.lines()[0].find("dance"), std::string::npos);
  // The failed call must leave the track as it was, still playing "idle".
  EXPECT_EQ(node->getTrackAnimationNames(), (std::map<int, std::string>{{0, "idle"}}));
}
