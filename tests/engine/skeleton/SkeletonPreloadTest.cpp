#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SkeletonFixture.h"
#include "engine/asset/FileUtils.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/testing/Harness.h"
#include "tests/LogCapture.h"

namespace engine {
namespace {

void write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A folder with the hero (two parts the reader skips, a log line each), a pair whose JSON is
// broken, and a JSON that is no skeleton (no atlas beside it).
class SkeletonPreloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/skeleton-preload-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    _dir = dir;
    const std::string atlas = skeleton_test::readFixture("hero.atlas");
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"hero.json", skeleton_test::readFixture("hero.json")},
             {"hero.atlas", atlas},
             {"broken.json", "{ \"bones\": ["},
             {"broken.atlas", atlas},
             {"data.json", "{}"},
             {"hero.png", skeleton_test::readFixture("hero.png")}}) {
      write(_dir + "/" + name, text);
    }
    rearm();
  }
  void TearDown() override {
    SkeletonAnimation::cancelPreloads();
    TextureCache::getInstance().removeAll();
    AutoreleasePool::getInstance().drain();
    std::system(("rm -rf " + _dir).c_str());
  }
  // A fresh asset root: the first failure of each file is logged again.
  void rearm() const { FileUtils::getInstance().setSearchRoot(_dir); }

  // What a node of the pair shows: its bones, slots, animations and a pose after 0.3 s.
  static std::string look(const std::string& name) {
    testing::Harness h;
    Scene* scene = Scene::create();
    h.run(scene);
    auto* node = SkeletonAnimation::createWithJsonFile(name + ".json", name + ".atlas");
    scene->addChild(node);
    if (!node->hasSkeleton()) return "empty";
    std::string out;
    const skeleton::SkeletonData& data = node->getSkeleton()->data();
    for (const auto& bone : data.bones) out += bone.name + " ";
    for (const auto& slot : data.slots) out += slot.name + " ";
    for (const auto& clip : data.animations) out += clip.name + std::to_string(clip.duration) + " ";
    node->setAnimation(0, "idle", true);
    h.advance(0.3);
    const Rect box = node->getBoundingBox();
    char pose[96];
    std::snprintf(pose, sizeof pose, "%.4f %.4f %.4f %.4f", box.origin.x, box.origin.y,
                  box.size.width, box.size.height);
    return out + pose;
  }

  std::string _dir;
};

// Whenever a node takes a skeleton parsed ahead (still being parsed, or parsed), it is the
// skeleton a plain read gives, with the same log lines at the same moment; a failed pair is
// quiet ahead and logged, once, by the node that needs it.
TEST_F(SkeletonPreloadTest, ASkeletonParsedAheadIsTheReadOneAndLogsAsItWould) {
  struct Seen {
    std::string hero, broken;
    std::vector<std::string> lines;
  };
  auto see = [&] {
    LogCapture log;
    Seen seen{look("hero"), look("broken"), {}};
    seen.lines = log.lines();
    return seen;
  };
  const Seen plain = see();
  ASSERT_NE(plain.hero, "empty");
  ASSERT_EQ(plain.broken, "empty");
  ASSERT_EQ(plain.lines.size(), 3u) << "the hero's two skipped parts, the broken file";

  for (const bool wait : {false, true}) {
    SCOPED_TRACE(wait ? "parsed" : "at once");
    rearm();
    LogCapture quiet;
    SkeletonAnimation::preloadSkeletons(FileUtils::getInstance().listFiles("", false));
    EXPECT_EQ(SkeletonAnimation::preloadsPending(), 2u) << "data.json has no atlas";
    if (wait) SkeletonAnimation::waitForPreloads();
    EXPECT_TRUE(quiet.lines().empty());
    const Seen ahead = see();
    EXPECT_EQ(ahead.hero, plain.hero);
    EXPECT_EQ(ahead.broken, "empty");
    EXPECT_EQ(ahead.lines, plain.lines);
    EXPECT_EQ(SkeletonAnimation::preloadsPending(), 0u);
  }
}

// A test ending (or anyone) drops what was parsed ahead; nodes then read their files.
TEST_F(SkeletonPreloadTest, CancelledPreloadsAreDroppedAndNodesStillLoad) {
  SkeletonAnimation::preloadSkeletons(FileUtils::getInstance().listFiles("", false));
  SkeletonAnimation::cancelPreloads();
  EXPECT_EQ(SkeletonAnimation::preloadsPending(), 0u);
  EXPECT_NE(look("hero"), "empty");
}

}  // namespace
}  // namespace engine
