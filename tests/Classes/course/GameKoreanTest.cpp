// The course controller: the tick, the step layers, the course table and the curtain.

#include "Classes/course/GameKorean.h"

#include <gtest/gtest.h>

#include "../../LogCapture.h"
#include "../support/CourseTestSupport.h"
#include "../support/GameTestSupport.h"
#include "engine/testing/Harness.h"

namespace {

using gametest::GameState;

struct Course {
  Course() {
    gametest::selectCourse();
    h.run(GameKorean::createScene());
    game = h.findAll<GameKorean>().at(0);
  }
  // Presses the opening's start picture once it can be pressed and waits for the fade.
  void start() {
    h.advance(1.05);
    h.tap(512, 307);
    h.advance(1.2);
  }
  LogCapture log;
  GameState g;
  engine::testing::Harness h;
  GameKorean* game = nullptr;
};

TEST(GameKorean, StepsWhoseActivityCannotBeMadeAreSkippedToTheCourseEnd) {
  Course c;
  EXPECT_TRUE(c.game->_isWait);
  c.start();
  EXPECT_TRUE(c.game->_isGameBegin);
  for (int step = 0; step < GameKorean::kStepCount; ++step) {
    EXPECT_EQ(c.log.count({"step " + std::to_string(step) + ":", "skipped"}), 1u) << step;
  }
  EXPECT_EQ(c.log.count({"initEndingScene"}), 1u);
  EXPECT_TRUE(c.game->_isWait) << "the opening is back";
  EXPECT_NE(c.h.find("opening"), nullptr);
  EXPECT_TRUE(c.game->autoplayFinished());
}

}  // namespace
