// Where am I ("progress_dots" on): fourteen marks at the top of the course screen, story pages
// round and games starred, the current step highlighted; above the steps and the curtain,
// hidden under the exit question and the opening.

#include <gtest/gtest.h>

#include "../../LogCapture.h"
#include "../support/AppSwitch.h"
#include "../support/CourseTestSupport.h"
#include "../support/GameTestSupport.h"
#include "Classes/course/GameKorean.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/testing/Harness.h"

namespace {

class ProgressCourse : public GameKorean {
 public:
  static ProgressCourse* create() { return engine::createRef<ProgressCourse>(); }
  KoreanFormat* createActivity(int) override { return gametest::TestActivity::create(_gamePath); }
};

struct Course {
  explicit Course(bool on) : g(), dots(&host::AppConfig::progressDots, on) {
    gametest::selectCourse();
    engine::Scene* scene = engine::Scene::create();
    game = ProgressCourse::create();
    scene->addChild(game);
    h.run(scene);
    h.advance(1.05);
    h.tap(512, 307);
    h.advance(1.2);
  }
  engine::Node* marks() const { return game->getChildByName("progress"); }
  // The highlighted mark's step.
  int current() const {
    int found = -1;
    for (engine::Node* mark : marks()->getChildren()) {
      if (mark->getScale() > 1.2f) found = mark->getTag();
    }
    return found;
  }
  LogCapture log;
  gametest::GameState g;  // the asset folder first: the switch reads the app's settings file
  gametest::AppSwitch dots;
  engine::testing::Harness h;
  ProgressCourse* game = nullptr;
};

TEST(ProgressDots, FourteenMarksFollowTheCourseAboveTheCurtain) {
  Course c(true);
  engine::Node* marks = c.marks();
  ASSERT_NE(marks, nullptr);
  EXPECT_GT(marks->getLocalZOrder(), GameKorean::kCurtainZ);
  ASSERT_EQ(marks->getChildrenCount(), 15u);  // the fourteen and the band under them
  engine::Node* strip = marks->getChildByName("strip");
  ASSERT_NE(strip, nullptr);
  EXPECT_LT(strip->getLocalZOrder(), 0);
  for (engine::Node* mark : marks->getChildren()) {
    if (mark == strip) continue;
    auto* sprite = dynamic_cast<engine::Sprite*>(mark);
    ASSERT_NE(sprite, nullptr);
    const bool story = kCoursePlan[static_cast<size_t>(mark->getTag())].kind == StepKind::Story;
    EXPECT_EQ(sprite->getResourceName(),
              story ? "image/progress/story.png" : "image/progress/game.png");
    EXPECT_GT(c.h.worldPosition(mark).y, 580);  // in the top strip, clear of the pause button
    EXPECT_LT(c.h.worldPosition(mark).x, 900);
  }
  EXPECT_TRUE(c.h.isShown(marks));
  EXPECT_EQ(c.current(), 0);

  for (int step = 1; step <= 3; ++step) {
    dynamic_cast<KoreanFormat*>(c.game->currentActivity())->endGame();
    EXPECT_EQ(c.current(), step);
    c.h.advance(2.0);  // the curtain is black now, the marks over it
    EXPECT_TRUE(c.h.isShown(marks));
    c.h.advance(2.1);
  }
  auto* done = dynamic_cast<engine::Sprite*>(marks->getChildByTag(0));
  auto* ahead = dynamic_cast<engine::Sprite*>(marks->getChildByTag(5));
  ASSERT_TRUE(done && ahead);
  EXPECT_EQ(done->getColor(), engine::Color3B(255, 196, 64));
  EXPECT_EQ(ahead->getOpacity(), 170);

  // The exit question covers them; "no" brings them back.
  c.game->menuStopCallback(nullptr);
  c.h.step();
  EXPECT_FALSE(marks->isVisible());
  auto* box = dynamic_cast<ToastBox*>(c.game->getChildByTag(GameScene::kExitQuestionTag));
  ASSERT_NE(box, nullptr);
  c.game->clickedButtonAtIndex(box, 0);
  c.h.step(2);
  EXPECT_TRUE(marks->isVisible());
}

TEST(ProgressDots, OffThereAreNone) {
  Course c(false);
  EXPECT_EQ(c.marks(), nullptr);
}

}  // namespace
