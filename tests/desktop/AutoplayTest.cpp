// --autoplay: the driver's gestures through the touch input, and an autoplayed course.

#include "desktop/Autoplay.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../Classes/support/CourseTestSupport.h"
#include "../Classes/support/GameTestSupport.h"
#include "../LogCapture.h"
#include "Classes/course/GameKorean.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

namespace {

// Answers a tap, then a drag along two legs, then waits; records what its finger felt.
class Screen : public engine::Layer, public AutoplaySource {
 public:
  static Screen* create() { return engine::createRef<Screen>(); }
  bool init() override {
    Layer::init();
    auto* touches = engine::EventListenerTouchOneByOne::create();
    // Stores the director's game time with the position, so the test can measure holds, pauses and
    // speed between entries.
    auto record = [this](const char* what, engine::Touch* t) {
      felt.push_back({what, t->getLocation(), engine::Director::getInstance()->getTotalTime()});
    };
    // The listeners copy record, which is local to init and gone by the time a touch arrives.
    touches->onTouchBegan = [=](engine::Touch* t, engine::Event*) {
      record("down", t);
      // Returning true claims the touch, so that its moves and its end come to this listener too.
      return true;
    };
    touches->onTouchMoved = [=](engine::Touch* t, engine::Event*) { record("move", t); };
    touches->onTouchEnded = [=](engine::Touch* t, engine::Event*) { record("up", t); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
        touches, this);
    return true;
  }
  AutoplayGesture autoplayGesture(const AutoplayTurn&) override {
    ++asked;
    if (asked == 1) return AutoplayGesture::tap({100, 100});
    // Two legs of 100 units in 0.5 s make 400 units a second, the speed the position checks below
    // rely on.
    if (asked == 2) return AutoplayGesture::drag({{0, 0}, {100, 0}, {100, 100}}, 0.5f);
    return AutoplayGesture::wait();
  }
  struct Felt {
    std::string what;
    engine::Vec2 at;
    double time;
  };
  std::vector<Felt> felt;
  int asked = 0;
};

// Plays for the given game time from now, or until the driver reports it has finished. The driver
// acts before the step, so its touches belong to that frame.
void play(engine::testing::Harness& h, desktop::Autoplayer& autoplay, double seconds) {
  const double end = h.time() + seconds;
  while (h.time() < end && !autoplay.finished()) {
    autoplay.beforeFrame(h.time());
    h.step();
  }
}

TEST(Autoplay, GesturesGoThroughTheTouchInputWithAChildsTiming) {
  engine::testing::Harness h;
  engine::Scene* scene = engine::Scene::create();
  Screen* screen = Screen::create();
  scene->addChild(screen);
  h.run(scene);
  desktop::Autoplayer autoplay;
  autoplay.start(0, 7);
  play(h, autoplay, 4);

  const auto& f = screen->felt;
  // Fatal, because the entries up to f[2] and the last one are read below without another check.
  ASSERT_GE(f.size(), 4u);
  EXPECT_EQ(f[0].what, "down");
  EXPECT_EQ(f[0].at, engine::Vec2(100, 100));
  EXPECT_EQ(f[1].what, "up");
  // Touches change at frame starts, so a hold may be off by one frame; the 1e-6 takes up rounding.
  EXPECT_NEAR(f[1].time - f[0].time, desktop::Autoplayer::kTapHold, 1.0 / 60 + 1e-6);
  EXPECT_EQ(f[2].what, "down");
  EXPECT_EQ(f[2].at, engine::Vec2(0, 0));
  const double pause = f[2].time - f[1].time;
  // The driver can be late by a frame but not early, so the frame's allowance is on the upper
  // bound alone.
  EXPECT_GE(pause, desktop::Autoplayer::kMinPause - 1e-6);
  EXPECT_LE(pause, desktop::Autoplayer::kMaxPause + 1.0 / 60);
  EXPECT_EQ(f.back().what, "up");
  EXPECT_EQ(f.back().at, engine::Vec2(100, 100));
  EXPECT_NEAR(f.back().time - f[2].time, 0.5, 1.0 / 60 + 1e-6);
  // Even speed along both legs: a quarter of the way is on the first, three quarters on the
  // second.
  for (size_t i = 3; i + 1 < f.size(); ++i) {
    // At 0.125 s done is 0.25 and the finger should be at (50, 0); at 0.375 s it is 0.75, giving
    // (100, 50).
    const double done = (f[i].time - f[2].time) / 0.5;
    const engine::Vec2 want = done <= 0.5
                                  ? engine::Vec2(static_cast<float>(200 * done), 0)
                                  : engine::Vec2(100, static_cast<float>(200 * (done - 0.5)));
    // One frame at this speed covers about 6.7 units, so 8 allows a lag of one frame.
    EXPECT_NEAR(f[i].at.x, want.x, 8) << i;
    EXPECT_NEAR(f[i].at.y, want.y, 8) << i;
  }
  EXPECT_GT(screen->asked, 3) << "a waiting screen is asked again";
}

// A screen whose autoplayed story is over.
class DoneScreen : public Screen {
 public:
  // Hides Screen::create, which would build a plain Screen without the override below.
  static DoneScreen* create() { return engine::createRef<DoneScreen>(); }
  bool autoplayFinished() const override { return true; }
};

// With --until the run goes on after the story: the driver waits on the finished screen and
// plays the next one (the home screen after the exit question), as the long runs need.
TEST(Autoplay, AfterTheStoryIsOverTheNextScreenIsPlayedAgain) {
  engine::testing::Harness h;
  engine::Scene* first = engine::Scene::create();
  DoneScreen* done = DoneScreen::create();
  first->addChild(done);
  h.run(first);
  desktop::Autoplayer autoplay;
  autoplay.start(0, 7);
  // A plain count of frames, since play() returns as soon as finished() is true and this test has
  // to drive on past that point.
  for (int i = 0; i < 120; ++i) {
    autoplay.beforeFrame(h.time());
    h.step();
  }
  EXPECT_TRUE(autoplay.finished());
  // A finished screen is not asked for a gesture at all.
  EXPECT_EQ(done->asked, 0);

  engine::Scene* second = engine::Scene::create();
  Screen* next = Screen::create();
  second->addChild(next);
  h.run(second);
  h.step();
  for (int i = 0; i < 240; ++i) {
    autoplay.beforeFrame(h.time());
    h.step();
  }
  // finished() goes back to false: it follows the screen now shown and does not stay set after the
  // first story.
  EXPECT_FALSE(autoplay.finished());
  EXPECT_GE(next->asked, 1);
  ASSERT_FALSE(next->felt.empty());
  EXPECT_EQ(next->felt[0].at, engine::Vec2(100, 100));
}

TEST(Autoplay, AnAutoplayedCourseReachesTheCourseEnd) {
  LogCapture log;
  gametest::GameState g;
  gametest::selectCourse();
  engine::testing::Harness h;
  std::vector<std::pair<int, std::string>> steps;
  // The observer is static and holds a reference to the local steps, so it has to be removed
  // before the test returns.
  GameKorean::setStepObserver([&](int step, const char* activity) {
    steps.push_back({step, activity});
  });
  h.run(GameKorean::createScene());
  desktop::Autoplayer autoplay;
  autoplay.start(0.5, 3);
  // 600 s of game time is the upper limit; a course that gets stuck ends there and fails the check
  // of finished().
  play(h, autoplay, 600);
  GameKorean::setStepObserver(nullptr);

  EXPECT_TRUE(autoplay.finished());
  // All fourteen steps, in order.
  const std::vector<std::pair<int, std::string>> expected = {
      {0, "KoreanStory"},  {1, "KoreanGameA"}, {2, "KoreanStory"},  {3, "KoreanGameB"},
      {4, "KoreanStory"},  {5, "KoreanGameC"}, {6, "KoreanStory"},  {7, "KoreanGameA"},
      {8, "KoreanStory"},  {9, "KoreanGameB"}, {10, "KoreanStory"}, {11, "KoreanGameC"},
      {12, "KoreanStory"}, {13, "KoreanGameD"}};
  // Comparing whole lists also catches a repeated step or one too many after the last.
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(log.count({"initEndingScene"}), 1u);
  EXPECT_NE(h.find("opening"), nullptr);
}

}  // namespace
