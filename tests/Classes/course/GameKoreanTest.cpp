// The course controller: the tick, the step layers, the course table, the Game-A characters,
// the curtain between steps and the course end.

#include "Classes/course/GameKorean.h"

#include <gtest/gtest.h>

#include <set>

#include "../../LogCapture.h"
#include "../support/CourseTestSupport.h"
#include "../support/GameTestSupport.h"
#include "Classes/course/KoreanStory.h"
#include "engine/asset/TextureCache.h"
#include "engine/scene/LayerColor.h"
#include "engine/testing/Harness.h"

namespace {

using gametest::GameState;
using gametest::TestActivity;

// The real course table for the story pages; elsewhere an activity the test ends by hand, or
// nothing for the steps in `failing`.
class TestCourse : public GameKorean {
 public:
  static TestCourse* create() { return engine::createRef<TestCourse>(); }
  // The step is noted before the failing check, so made also lists steps that could not be built.
  // Without failing steps or a start step, both lists are indexed by step number, and
  // characters[7] belongs to step 7.
  KoreanFormat* createActivity(int step) override {
    made.push_back(step);
    const StepKind kind = kCoursePlan[static_cast<size_t>(step)].kind;
    // s_lastGameA is read while the activity is being made, so this relies on the course having
    // drawn the character before it calls createActivity. Steps that are not game A get -1 to keep
    // the two lists equally long.
    characters.push_back(kind == StepKind::GameA ? s_lastGameA : -1);
    // A null activity is how a step that cannot be made looks to the course.
    if (failing.count(step)) return nullptr;
    if (realStories && kind == StepKind::Story) return GameKorean::createActivity(step);
    return TestActivity::create(_gamePath);
  }
  // Null while a real story page is running, since that is no TestActivity. Tests with realStories
  // on therefore go through currentActivity() instead.
  TestActivity* activity() const { return dynamic_cast<TestActivity*>(currentActivity()); }
  std::set<int> failing;
  bool realStories = false;
  std::vector<int> made;
  std::vector<int> characters;
};

// A course put in a running scene, with its opening showing and no step begun. Members are
// destroyed in reverse order, so the harness goes before the game state and the log capture it
// runs under.
struct Course {
  Course() {
    gametest::selectCourse();
    // This static outlives a course, so the character left by an earlier test would otherwise be
    // missing from the first draw here.
    GameKorean::s_lastGameA = -1;
    engine::Scene* scene = engine::Scene::create();
    game = TestCourse::create();
    scene->addChild(game);
    h.run(scene);
  }
  // Presses the opening's start picture once it can be pressed; the course begins at the
  // first tick after the fade.
  void start() {
    h.advance(1.05);
    h.tap(512, 307);
    h.advance(1.2);
  }
  // The curtain is recognised by its z-order alone. The result is null while none is up, which the
  // tests use to tell that it has gone.
  engine::Node* curtain() const {
    return h.findFirst(
        [](engine::Node* n) { return n->getLocalZOrder() == GameKorean::kCurtainZ; });
  }
  LogCapture log;
  GameState g;
  engine::testing::Harness h;
  TestCourse* game = nullptr;
};

// Before start nothing may be made, however long the opening stands. Afterwards all 14 layers
// exist at once, but only the first step's activity does.
TEST(GameKorean, StepLayersAndTheFirstStep) {
  Course c;
  c.h.advance(5);
  EXPECT_TRUE(c.game->made.empty()) << "nothing begins before start is pressed";
  c.start();
  ASSERT_EQ(c.game->_stepLayers.size(), 14u);
  for (size_t i = 0; i < 14; ++i) {
    engine::Layer* layer = c.game->_stepLayers.at(i);
    // Earlier steps lie above later ones: layer 0 has z 14 and layer 13 has z 1.
    EXPECT_EQ(layer->getLocalZOrder(), 14 - static_cast<int>(i));
    EXPECT_EQ(layer->isVisible(), i == 0);
    // Layers still to come wait hidden, one screen width of 1024 to the right.
    EXPECT_EQ(layer->getPositionX(), i == 0 ? 0 : 1024);
  }
  ASSERT_NE(c.game->activity(), nullptr);
  // The first step has no curtain before it, so both calls come at once and the game starts before
  // its music. Behind a curtain the order is the other way round.
  EXPECT_EQ(c.game->activity()->calls, (std::vector<std::string>{"startGame", "startBgm"}));
  EXPECT_EQ(c.game->activity()->_delegate, c.game);
  EXPECT_EQ(c.game->activity()->getTag(), 0);
  EXPECT_EQ(c.game->activity()->_rootPath, "") << "a story page keeps an empty root";
}

// The change takes 4 s: 2 s to black, then 2 s back. The next activity is made at the very
// beginning, gets its music at black, and may start its game only once the curtain has gone.
TEST(GameKorean, TheCurtainBetweenTwoSteps) {
  Course c;
  c.start();
  TestActivity* first = c.game->activity();
  engine::Layer* oldLayer = c.game->_stepLayers.at(0);
  engine::Layer* newLayer = c.game->_stepLayers.at(1);
  first->endGame();
  // endGame() makes the next step before it returns, so activity() is already the second one
  // although its layer is still hidden.
  TestActivity* second = c.game->activity();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->_rootPath, "game9_1/") << "a mini-game gets the course folder";
  EXPECT_TRUE(second->calls.empty());
  engine::Node* curtain = c.curtain();
  ASSERT_NE(curtain, nullptr);
  EXPECT_EQ(curtain->getOpacity(), 0);
  EXPECT_FALSE(newLayer->isVisible());

  // Two seconds are 120 frames at 60 a second. This asks for 118.5 of them, which leaves the fade
  // just short of black, and the single step after it completes it.
  c.h.advance(2 - 1.5 / 60);
  EXPECT_NE(oldLayer->getParent(), nullptr) << "not yet black";
  EXPECT_TRUE(second->calls.empty());
  c.h.step();
  EXPECT_EQ(curtain->getOpacity(), 255);
  EXPECT_EQ(oldLayer->getParent(), nullptr) << "removed when fully black";
  EXPECT_TRUE(newLayer->isVisible());
  EXPECT_EQ(newLayer->getPosition(), engine::Vec2(0, 0));
  EXPECT_EQ(second->calls, (std::vector<std::string>{"startBgm"}));

  // The opening half is measured the same way: up to its last frame the game has not started and
  // the curtain is still there.
  c.h.advance(2 - 1.5 / 60);
  EXPECT_EQ(second->calls.size(), 1u);
  EXPECT_NE(c.curtain(), nullptr);
  c.h.step();
  EXPECT_EQ(second->calls, (std::vector<std::string>{"startBgm", "startGame"}));
  EXPECT_EQ(c.curtain(), nullptr);
}

TEST(GameKorean, AnEndedStepLetsGoOfWhatOnlyItShowed) {
  Course c;
  // Must be set before start(), because the first story page is made there.
  c.game->realStories = true;
  c.start();
  engine::TextureCache& pictures = engine::TextureCache::getInstance();
  ASSERT_TRUE(pictures.find("game9_1/01/bg.jpg"));
  ASSERT_TRUE(pictures.find("game9_1/01/bamsi.png"));
  engine::Layer* oldLayer = c.game->_stepLayers.at(0);
  c.game->currentActivity()->endGame();
  // Just past the black point at 2 s, when the old layer is taken away. The curtain is still up,
  // so the release happens out of sight.
  c.h.advance(2.05);
  EXPECT_TRUE(oldLayer->getChildren().empty());
  EXPECT_FALSE(pictures.find("game9_1/01/bg.jpg"));
  // The story page after the game shows the same friends, preloaded: they stay.
  EXPECT_TRUE(pictures.find("game9_1/02/bamsi.png"));
}

// One endGame() call moves the course from step 0 to step 3, logging each skipped step once. Step
// 3 is ready after 4.05 s, the time of a single curtain, so the skipped steps add no curtains of
// their own.
TEST(GameKorean, AStepThatCannotBeMadeIsSkippedUnderTheSameCurtain) {
  Course c;
  c.game->failing = {1, 2};
  c.start();
  c.game->activity()->endGame();
  EXPECT_EQ(c.game->_step, 3);
  EXPECT_EQ(c.log.count({"step 1:", "skipped"}), 1u);
  EXPECT_EQ(c.log.count({"step 2:", "skipped"}), 1u);
  c.h.advance(4.05);
  ASSERT_NE(c.game->activity(), nullptr);
  EXPECT_EQ(c.game->activity()->calls, (std::vector<std::string>{"startBgm", "startGame"}));
  EXPECT_TRUE(c.game->_stepLayers.at(3)->isVisible());
}

TEST(GameKorean, TheLastStepEndsTheCourseWithoutACurtainAndTheOpeningComesBack) {
  Course c;
  c.start();
  // Ends steps 0 to 12 and leaves step 13, the last, running. Each wait of 4.05 s outlasts the 4 s
  // curtain.
  for (int step = 0; step < 13; ++step) {
    ASSERT_EQ(c.game->_step, step);
    c.game->activity()->endGame();
    c.h.advance(4.05);
  }
  EXPECT_EQ(c.game->made.size(), 14u);
  // Held, so that a new layer cannot take its address.
  engine::RefPtr<engine::Layer> last(c.game->_stepLayers.at(13));
  // Cleared so that the opening's music found below can only have been started by the end of the
  // last step.
  c.g.sounds.clear();
  c.game->activity()->endGame();
  EXPECT_EQ(c.curtain(), nullptr);
  EXPECT_EQ(last->getParent(), nullptr);
  EXPECT_NE(c.h.find("opening"), nullptr);
  EXPECT_TRUE(c.game->_isWait);
  EXPECT_TRUE(c.game->_isLock);
  const auto& s = c.g.sounds;
  EXPECT_NE(std::find(s.begin(), s.end(), "music play sound/korean_intro.mp3"), s.end());
  c.h.back();
  EXPECT_EQ(c.game->getChildByTag(GameScene::kExitQuestionTag), nullptr)
      << "the back key waits for the start picture again";

  // A new run after the restart gets new step layers.
  c.start();
  EXPECT_EQ(c.game->_step, 0);
  EXPECT_NE(c.game->_stepLayers.at(13), last.get());
}

// Game A comes at steps 1 and 7 and must show two different characters. The last one shown is also
// kept out of the next run, so the same friend does not come twice in a row across a restart.
TEST(GameKorean, GameACharactersOverTwoRuns) {
  // The characters are drawn at random, so a broken rule might show with some draws only. Twenty
  // seeds make that likely to be noticed and repeatable.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    Course c;
    srand(seed);
    c.start();
    EXPECT_EQ(c.game->_gameAList.size(), 5u);
    for (int step = 0; step < 14; ++step) {
      // Both game A steps are over by now, and each took its character out of the list: 5 - 2 = 3.
      if (step == 8) {
        EXPECT_EQ(c.game->_gameAList.size(), 3u);
      }
      c.game->activity()->endGame();
      c.h.advance(4.05);
    }
    const int lastOfFirstRun = GameKorean::s_lastGameA;
    EXPECT_EQ(c.game->characters[7], lastOfFirstRun);
    EXPECT_NE(c.game->characters[1], c.game->characters[7]);
    // Emptied so that the lists are again indexed by step in the second run.
    c.game->made.clear();
    c.game->characters.clear();
    c.start();
    // All five less the one shown last. The first run had the full five because s_lastGameA was -1
    // then.
    EXPECT_EQ(c.game->_gameAList.size(), 4u);
    for (int n : c.game->_gameAList) EXPECT_NE(n, lastOfFirstRun);
    // Ending step 0 makes step 1 at once, so the second run's first game A character is known
    // without waiting for the curtain.
    c.game->activity()->endGame();
    ASSERT_EQ(c.game->characters.size(), 2u);
    EXPECT_NE(c.game->characters[1], lastOfFirstRun) << "seed " << seed;
  }
}

TEST(GameKorean, StoryNumbersOfTheCourseTable) {
  Course c;
  c.game->realStories = true;
  c.start();
  std::vector<int> numbers;
  for (int step = 0; step < 14; ++step) {
    // The steps between the stories are test activities, for which the cast gives null, so only
    // story pages add a number.
    if (auto* story = dynamic_cast<KoreanStory*>(c.game->currentActivity())) {
      numbers.push_back(story->_storyNum);
      EXPECT_EQ(story->_courseIdx, 1);
      EXPECT_EQ(story->_path, "game9_1/");
    }
    c.game->currentActivity()->endGame();
    c.h.advance(4.05);
  }
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

// Here the end is reported from inside startGame(), while the course is still starting its first
// step. It must notice on return that the step has moved on, and leave out the startBgm() that
// would normally follow.
TEST(GameKorean, AFirstActivityThatEndsAtItsStartHandsOverWithoutStartingItsMusic) {
  class EndsAtOnce : public TestActivity {
   public:
    static EndsAtOnce* create() {
      return engine::createRef<EndsAtOnce>([](EndsAtOnce& a) { return a.KoreanFormat::init(); });
    }
    // Records the call first and then ends, so the list shows that the start did happen.
    void startGame() override {
      TestActivity::startGame();
      endGame();
    }
  };
  struct Course2 : TestCourse {
    static Course2* create() { return engine::createRef<Course2>(); }
    KoreanFormat* createActivity(int step) override {
      return step == 0 ? EndsAtOnce::create() : TestCourse::createActivity(step);
    }
  };
  GameState g;
  gametest::selectCourse();
  engine::testing::Harness h;
  engine::Scene* scene = engine::Scene::create();
  Course2* game = Course2::create();
  scene->addChild(game);
  h.run(scene);
  h.advance(1.05);
  h.tap(512, 307);
  h.advance(1.2);
  ASSERT_EQ(game->_step, 1);
  // The first layer has not been taken away yet, so the ended activity can still be found in it by
  // its tag 0.
  auto* first = dynamic_cast<TestActivity*>(game->_stepLayers.at(0)->getChildByTag(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->calls, (std::vector<std::string>{"startGame"}));
  h.advance(4);
  EXPECT_EQ(game->activity()->calls, (std::vector<std::string>{"startBgm", "startGame"}));
}

TEST(GameKorean, StartStepBeginsThereWithTheCharactersDrawnAsIfTheStepsBeforeWere) {
  // Set before the course starts and put back to 0 before the first check, so a failing check
  // cannot leave a later test starting at step 9.
  GameKorean::setStartStep(9);
  Course c;
  c.start();
  GameKorean::setStartStep(0);
  EXPECT_EQ(c.game->made, (std::vector<int>{9}));
  // Step 9 lies after both game A steps, so two of the five characters count as used although
  // neither step was made.
  EXPECT_EQ(c.game->_gameAList.size(), 3u);
  EXPECT_TRUE(c.game->_stepLayers.at(9)->isVisible());
  EXPECT_FALSE(c.game->_stepLayers.at(0)->isVisible());
  ASSERT_NE(c.game->activity(), nullptr);
  EXPECT_EQ(c.game->activity()->calls, (std::vector<std::string>{"startGame", "startBgm"}));
}

}  // namespace
