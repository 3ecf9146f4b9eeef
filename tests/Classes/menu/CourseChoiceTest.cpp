// The course choice: with more than one course in the app's settings the start button opens a
// card per course; a card starts its course (index, folder, title), the back key and the close
// button go back to the home screen, finished courses carry a star; --course skips the choice.

#include <gtest/gtest.h>

#include "Classes/app/FinishedCourses.h"
#include "Classes/app/LearningRecord.h"
#include "Classes/app/Util.h"
#include "Classes/course/GameKorean.h"
#include "Classes/menu/CourseChoice.h"
#include "Classes/widgets/MyMenuItem.h"
#include "MenuTestSupport.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "host/AppConfig.h"

namespace {

using engine::Vec2;
using Strings = std::vector<std::string>;

constexpr Vec2 kStart(511, 91);

class CourseChoiceTest : public ::testing::Test, public gametest::MenuFixture {
 protected:
  CourseChoiceTest() : _before(host::appConfig()) {
    host::AppConfig both = _before;
    both.courses = {1, 2};
    host::setAppConfig(both);
    LearningRecord::getInstance().reset();  // nothing finished by the tests before
  }
  ~CourseChoiceTest() override {
    LearningRecord::getInstance().reset();
    // Written and closed before the game state's folder goes.
    LearningRecord::getInstance().close();
    host::setAppConfig(_before);
    courses::setFinishedQuery(nullptr);
    MainScene::setChosenCourse(0);
  }
  CourseChoice* choice() const {
    return dynamic_cast<CourseChoice*>(scene()->getChildByTag(MainScene::kCourseChoiceTag));
  }
  GameKorean* course() const {
    auto all = h.findAll<GameKorean>();
    return all.empty() ? nullptr : all.front();
  }
  void pressStart() {
    h.tap(kStart.x, kStart.y);
    h.advance(0.4);
  }

 private:
  host::AppConfig _before;
};

TEST_F(CourseChoiceTest, StartOpensACardPerCourseAndACardStartsItsCourse) {
  start();
  pressStart();
  CourseChoice* shown = choice();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->courses(), (std::vector<int>{1, 2}));
  for (int index : {1, 2}) {
    engine::MenuItem* card = shown->card(index);
    ASSERT_NE(card, nullptr) << index;
    auto* item = dynamic_cast<MyMenuItem*>(card);
    ASSERT_NE(item, nullptr);
    auto* picture = dynamic_cast<engine::Sprite*>(item->getNormalImage());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getResourceName(), "game9_" + std::to_string(index) + "/card.png");
    EXPECT_GT(card->getContentSize().width, 100) << "the card's picture is in the asset folder";
    EXPECT_EQ(shown->finishedMark(index), nullptr) << "none finished yet";
  }
  // Side by side, on screen.
  EXPECT_LT(shown->card(1)->getPositionX(), shown->card(2)->getPositionX());
  EXPECT_GT(shown->card(1)->getPositionX() - 150, 0);
  EXPECT_LT(shown->card(2)->getPositionX() + 150, 1024);
  EXPECT_TRUE(startButton()->isVisible()) << "kept for the way back";
  for (const std::string& sound : g.sounds)
    EXPECT_EQ(sound.find("title"), std::string::npos) << sound;

  g.sounds.clear();
  gametest::tapNode(h, shown->card(2));
  const Util* util = Util::getInstance();
  EXPECT_EQ(util->_courseIndex, 2);
  EXPECT_EQ(util->_titleSound, "game9_2/title.mp3");
  g.sounds.resize(3);
  EXPECT_EQ(g.sounds, (Strings{"audio play sound/ui_base_2.mp3", "audio play sound/ui_base_4.mp3",
                               "effect play game9_2/title.mp3"}));
  h.advance(1.2);
  ASSERT_NE(course(), nullptr);
  EXPECT_EQ(course()->_gamePath, "game9_2/");
  EXPECT_EQ(course()->_opText, "노래하는 모음 소풍");

  // Back on the home screen (a new one) course 1 is the default again.
  h.run(MainScene::createScene());
  h.step();
  EXPECT_EQ(util->_courseIndex, 1);
}

TEST_F(CourseChoiceTest, BackKeyAndCloseReturnToTheHomeScreen) {
  start();
  for (bool byBack : {true, false}) {
    SCOPED_TRACE(byBack ? "back key" : "close button");
    pressStart();
    ASSERT_NE(choice(), nullptr);
    if (byBack) {
      h.back();
    } else {
      gametest::tapNode(h, choice()->closeButton());
    }
    h.step();
    EXPECT_EQ(choice(), nullptr);
    EXPECT_EQ(scene()->getChildByTag(MainScene::kFinishTag), nullptr) << "no exit prompt";
    auto* start = dynamic_cast<engine::MenuItem*>(startButton());
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isVisible() && start->isEnabled());
    EXPECT_EQ(h.director().getRunningScene()->getChildren().at(0), scene());
  }
  // With the choice gone the back key asks to leave, as before.
  h.back();
  EXPECT_NE(scene()->getChildByTag(MainScene::kFinishTag), nullptr);
}

TEST_F(CourseChoiceTest, FinishedCoursesCarryAStarAndAutoplayPicksTheNextOne) {
  // The learning record knows course 1 played to its end.
  LearningRecord::getInstance().courseFinished(1);
  start();
  pressStart();
  ASSERT_NE(choice(), nullptr);
  engine::Node* star = choice()->finishedMark(1);
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(dynamic_cast<engine::Sprite*>(star)->getResourceName(), "course_choice/finished.png");
  EXPECT_EQ(choice()->finishedMark(2), nullptr);
  const AutoplayGesture tap = scene()->autoplayGesture(AutoplayTurn());
  ASSERT_EQ(tap.kind, AutoplayGesture::Kind::Tap);
  EXPECT_EQ(tap.path[0], choice()->card(2)->convertToWorldSpaceAR(Vec2()));
  // A query in the record's place (none finished) leaves the next choice unmarked.
  h.back();
  courses::setFinishedQuery([](int) { return false; });
  pressStart();
  EXPECT_EQ(choice()->finishedMark(1), nullptr);
}

TEST_F(CourseChoiceTest, AChosenCourseOrASingleOneStartsWithoutTheChoice) {
  struct Case {
    int chosen;
    std::vector<int> offered;
    int course;
  };
  for (const Case& c : {Case{2, {1, 2}, 2}, Case{0, {2}, 2}, Case{0, {1}, 1}}) {
    SCOPED_TRACE(c.chosen);
    MainScene::setChosenCourse(c.chosen);
    host::AppConfig config = host::appConfig();
    config.courses = c.offered;
    host::setAppConfig(config);
    start();
    EXPECT_EQ(Util::getInstance()->_courseIndex, c.course);
    pressStart();
    EXPECT_EQ(choice(), nullptr);
    EXPECT_FALSE(startButton()->isVisible());
    h.advance(1.2);
    ASSERT_NE(course(), nullptr);
    EXPECT_EQ(course()->_gamePath, "game9_" + std::to_string(c.course) + "/");
  }
}

}  // namespace
