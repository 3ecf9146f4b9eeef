/*
 * Steps the director frame by frame through a test harness and checks when scenes come and go,
 * what a fade shows, and what pausing, stopping and ending hold back. TimedScene writes its life
 * cycle calls, stamped with the director's total time, into a log the test owns, so comparing one
 * vector checks both order and frame. A scene replacement asked for between steps takes effect in
 * a later step, so the tests request, step, then look. A step is 1/60 s, so 240 of them make 4 s.
 */
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionFade.h"
#include "engine/schedule/Scheduler.h"
#include "engine/testing/Harness.h"

using engine::Director;
using engine::Node;
using engine::Scene;

namespace {

// A scene that logs its life cycle with the game time.
class TimedScene : public Scene {
 public:
  // The log is borrowed: it must outlive the scene, because leaving and exiting write to it too.
  // Both fields are set here before the scene can run, as note() uses _log without a null check.
  static TimedScene* create(const std::string& id, std::vector<std::string>* log) {
    auto* s = engine::createRef<TimedScene>();
    s->_id = id;
    s->_log = log;
    return s;
  }
  void onEnter() override {
    Scene::onEnter();
    note("enter");
  }
  void onEnterTransitionDidFinish() override {
    Scene::onEnterTransitionDidFinish();
    note("finish");
  }
  void onExitTransitionDidStart() override {
    Scene::onExitTransitionDidStart();
    note("leave");
  }
  void onExit() override {
    Scene::onExit();
    note("exit");
  }

 private:
  // Three decimals are enough to tell frames apart: frame 1 prints as 0.017 and frame 31 as 0.517.
  // Text beyond 63 characters is cut, so keep ids short.
  void note(const char* what) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%s %s %.3f", what, _id.c_str(),
             Director::getInstance()->getTotalTime());
    _log->push_back(buffer);
  }
  std::string _id;
  std::vector<std::string>* _log = nullptr;
};

}  // namespace

TEST(Director, ReplaceSceneFromATimerOrADelayHappensInTheFrameThatReachesItsTime) {
  // Both ways the game waits 4 s on a scene built before it runs.
  using Starter = std::function<void(Scene*, std::function<void()>)>;
  const std::pair<const char*, Starter> ways[] = {
      {"timer",
       [](Scene* s, std::function<void()> next) {
         s->scheduleOnce([next](float) { next(); }, 4.0f, "next");
       }},
      {"delay then call",
       [](Scene* s, std::function<void()> next) {
         s->runAction(engine::Sequence::create(engine::DelayTime::create(4.0f),
                                               engine::CallFunc::create(next)));
       }},
  };
  for (const auto& [what, start] : ways) {
    SCOPED_TRACE(what);
    std::vector<std::string> log;  // outlives the harness, which ends the scenes
    engine::testing::Harness h;
    std::vector<Scene*> reported;
    auto listener = h.director().addSceneListener([&](Scene* s) { reported.push_back(s); });
    auto* splash = TimedScene::create("splash", &log);
    Scene* menu = nullptr;
    // The wait is armed before the scene runs, so it must neither be lost nor start late when the
    // scene is entered.
    start(splash, [&] {
      menu = TimedScene::create("menu", &log);
      h.director().replaceScene(menu);
    });
    h.run(splash);
    // 239 steps reach 3.983 s, one frame short of the 4 s wait; the next step reaches it and must
    // also make the switch.
    h.step(239);
    EXPECT_EQ(h.director().getRunningScene(), splash);
    h.step();
    EXPECT_EQ(h.director().getTotalFrames(), 240u);
    EXPECT_EQ(h.director().getRunningScene(), menu);
    // The equal 4.000 stamps show that the whole handover takes one frame, with the old scene
    // fully out before the new one enters.
    EXPECT_EQ(log, (std::vector<std::string>{"enter splash 0.000", "finish splash 0.000",
                                             "leave splash 4.000", "exit splash 4.000",
                                             "enter menu 4.000", "finish menu 4.000"}));
    EXPECT_EQ(reported, (std::vector<Scene*>{splash, menu}));
    // The callback refers to reported, which is destroyed before the harness because it is
    // declared after it, so the listener has to go first.
    h.director().removeSceneListener(listener);
  }
}

TEST(Director, ReplaceBetweenFramesWaitsForTheNextAndTheLastRequestWins) {
  std::vector<std::string> log;  // outlives the harness, which ends the scenes
  engine::testing::Harness h;
  auto* first = TimedScene::create("first", &log);
  h.run(first);
  h.director().replaceScene(TimedScene::create("dropped", &log));
  auto* second = TimedScene::create("second", &log);
  h.director().replaceScene(second);
  // A null request must not clear the pending one either: second still arrives in the next step.
  h.director().replaceScene(nullptr);  // ignored
  EXPECT_EQ(h.director().getRunningScene(), first);
  h.step();
  EXPECT_EQ(h.director().getRunningScene(), second);
  for (const std::string& line : log) EXPECT_EQ(line.find("dropped"), std::string::npos);
  // The new scene is drawn in the frame it arrives.
  EXPECT_EQ(h.renderer().getFrameCount(), 1u);
}

TEST(Director, FadeTransitionRunsTheNewSceneAtOnceAndShowsItFromTheMidpoint) {
  std::vector<std::string> log;  // outlives the harness, which ends the scenes
  engine::testing::Harness h;
  std::vector<Scene*> reported;
  auto listener = h.director().addSceneListener([&](Scene* s) { reported.push_back(s); });
  auto* from = TimedScene::create("from", &log);
  auto* to = TimedScene::create("to", &log);
  h.run(from);
  // Running the first scene has already reported and logged; from here both lists hold only what
  // the fade causes.
  reported.clear();
  log.clear();
  // Timed while the scene is built, as a scene's own init does: it runs on that clock.
  const double built = h.time();
  double fired = -1;
  to->runAction(engine::Sequence::create(engine::DelayTime::create(0.25f),
                                         engine::CallFunc::create([&] { fired = h.time(); })));
  auto* fade = engine::TransitionFade::create(1.0f, to);
  h.director().replaceScene(fade);
  h.step();  // the transition starts at 1/60 s
  EXPECT_EQ(h.director().getRunningScene(), fade);
  EXPECT_EQ(h.shownScene(), from);
  // This ends at frame 30 (0.5 s). The fade began at frame 1, so it is 29 frames in, one short of
  // its midpoint.
  h.advance(0.5 - 1.0 / 60);
  EXPECT_EQ(h.shownScene(), from);
  h.step();  // halfway through the fade
  EXPECT_EQ(h.shownScene(), to);
  // The cover is fully opaque in the very frame the scenes are swapped, which hides the cut.
  EXPECT_EQ(fade->getCoverOpacity(), 255);
  // Taps during the fade reach nobody, not even the scene already entered.
  int taps = 0;
  auto* touches = engine::EventListenerTouchOneByOne::create();
  // Counts the touch and, since the count is then above zero, returns true to claim it.
  touches->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++taps > 0; };
  h.director().getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, to);
  h.tap(10, 10);
  EXPECT_EQ(taps, 0);
  // The midpoint was frame 31 and the fade finishes at frame 61 (1.017 s), so these 28 steps rely
  // on the tap above having taken at least two frames.
  h.step(28);
  EXPECT_EQ(h.director().getRunningScene(), to);
  h.tap(10, 10);
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"leave from 0.017", "enter to 0.017", "exit from 0.517",
                                           "finish to 1.017"}));
  // Within the frame the scene waited to be entered in, not half a fade late.
  EXPECT_NEAR(fired - built, 0.25, 1.0 / 60 + 1e-6);
  // Scene listeners hear of the destination only, though the fade itself was the running scene
  // meanwhile.
  EXPECT_EQ(reported, (std::vector<Scene*>{to}));
  // The last frame shows the new scene without a cover.
  EXPECT_TRUE(h.renderer().getDraws().empty());
  h.director().removeSceneListener(listener);
}

TEST(Director, FadeCutShortByAnotherSceneEndsWhatItRuns) {
  // Before the midpoint both scenes run; after it only the new one.
  for (const double cut : {0.3, 0.7}) {
    std::vector<std::string> log;  // outlives the harness, which ends the scenes
    engine::testing::Harness h;
    auto* from = TimedScene::create("from", &log);
    auto* to = TimedScene::create("to", &log);
    // Holds both scenes so that isRunning() can still be asked after the director has let go of
    // them.
    engine::RefPtr<Scene> keepFrom(from), keepTo(to);
    h.run(from);
    h.director().replaceScene(engine::TransitionFade::create(1.0f, to));
    h.advance(cut);
    // With the 0.7 cut, the old scene has already logged its exit at the midpoint; clearing leaves
    // only the exits the interruption causes.
    log.clear();
    auto* other = TimedScene::create("other", &log);
    h.director().replaceScene(other);
    h.step();
    EXPECT_EQ(h.director().getRunningScene(), other);
    EXPECT_FALSE(to->isRunning()) << cut;
    EXPECT_FALSE(from->isRunning()) << cut;
    const auto exits = std::count_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("exit", 0) == 0;
    });
    // At 0.3 both scenes are still entered, so both exit; at 0.7 only the new one is left to.
    EXPECT_EQ(exits, cut < 0.5 ? 2 : 1) << cut;
    EXPECT_EQ(log.back().rfind("finish other", 0), 0u) << cut;
  }
}

TEST(Director, PauseFreezesTimersAndActionsButKeepsDrawing) {
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  Node* n = Node::create();
  scene->addChild(n);
  h.run(scene);
  int ticks = 0;
  n->schedule([&](float) { ++ticks; }, 0, "tick");
  n->runAction(engine::RepeatForever::create(engine::MoveBy::create(1.0f, engine::Vec2(60, 0))));
  h.step(2);
  h.director().pause();
  EXPECT_TRUE(h.director().isPaused());
  const unsigned drawn = h.renderer().getFrameCount();
  // At 60 units a second the node moves one unit a frame: it stays at 2 through these five frames
  // and goes on to 3 after resuming, with no catching up.
  h.step(5);
  EXPECT_EQ(ticks, 2);
  EXPECT_NEAR(n->getPositionX(), 2.0f, 1e-3f);
  EXPECT_EQ(h.renderer().getFrameCount(), drawn + 5);
  h.director().resume();
  h.step();
  EXPECT_EQ(ticks, 3);
  EXPECT_NEAR(n->getPositionX(), 3.0f, 1e-3f);
}

TEST(Director, StoppedAnimationOnlyKeepsTheClockAndListeners) {
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  h.run(scene);
  int ticks = 0, heard = 0, queued = 0;
  scene->schedule([&](float) { ++ticks; }, 0, "tick");
  auto id = h.director().addFrameListener([&](float) { ++heard; });
  h.director().stopAnimation();
  h.director().getScheduler()->performInMainThread([&] { ++queued; });
  // The request is kept, not dropped, while stopped: the old scene stays through three steps and
  // is replaced in the first one after startAnimation().
  h.director().replaceScene(Scene::create());
  h.step(3);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(heard, 3);
  EXPECT_EQ(queued, 1);
  EXPECT_EQ(h.renderer().getFrameCount(), 0u);
  EXPECT_EQ(h.director().getRunningScene(), scene);
  EXPECT_NEAR(h.time(), 3.0 / 60, 1e-6);
  h.director().startAnimation();
  h.step();
  EXPECT_NE(h.director().getRunningScene(), scene);
  EXPECT_EQ(h.renderer().getFrameCount(), 1u);
  h.director().removeFrameListener(id);
  h.step();
  EXPECT_EQ(heard, 4);
}

TEST(Director, FrameListenersSeeTheAdvancedClockAndMayRemoveThemselves) {
  engine::testing::Harness h;
  h.run(Scene::create());
  std::vector<double> seen;
  // Declared ahead of the call because the callback captures it by reference and needs the token
  // to remove itself; it is assigned before the first step can read it.
  engine::ObserverToken id;
  id = h.director().addFrameListener([&](float dt) {
    seen.push_back(h.time());
    EXPECT_FLOAT_EQ(dt, 1.0f / 60);
    if (seen.size() == 2) h.director().removeFrameListener(id);
  });
  h.step(4);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen[0], 1.0 / 60, 1e-6);
}

TEST(Director, EndStopsStepsAndPurgeStartsAfresh) {
  engine::testing::Harness h;
  Scene* scene = Scene::create();
  h.run(scene);
  h.director().setDesignResolutionSize(800, 600);
  h.director().setDesignResolutionSize(-1, 5);  // ignored
  EXPECT_EQ(h.director().getVisibleSize(), engine::Size(800, 600));
  EXPECT_EQ(engine::Layer::create()->getContentSize(), engine::Size(800, 600));
  h.step();
  h.director().end();
  // Steps after end() do not count as frames, so the total stays at the one made before it.
  h.step(5);
  EXPECT_TRUE(h.director().isEnded());
  EXPECT_EQ(h.director().getTotalFrames(), 1u);
  h.director().purge();
  EXPECT_FALSE(h.director().isEnded());
  EXPECT_EQ(h.director().getRunningScene(), nullptr);
  EXPECT_EQ(h.director().getTotalTime(), 0);
  // Purging also undoes the 800 x 600 design size set above.
  EXPECT_EQ(h.director().getWinSize(), engine::Size(1024, 614));
}
