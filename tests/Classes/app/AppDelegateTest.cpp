// Launch, background and foreground of the application object.

#include "Classes/app/AppDelegate.h"

#include <gtest/gtest.h>

#include "../support/GameTestSupport.h"
#include "Classes/menu/MainScene.h"
#include "engine/base/WorkerPool.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

namespace {

using gametest::GameState;

// The attributes are read back through a static function, so what the instance sets has to reach
// the Application class. Compared as one vector, a mismatch prints all seven values together.
TEST(AppDelegate, ContextAttributes) {
  AppDelegate app;
  app.initGLContextAttrs();
  const engine::GLContextAttrs a = engine::Application::getGLContextAttrs();
  EXPECT_EQ(
      (std::vector<int>{a.red, a.green, a.blue, a.alpha, a.depth, a.stencil, a.multisamplingCount}),
      (std::vector<int>{8, 8, 8, 8, 24, 8, 0}));
}

TEST(AppDelegate, FirstLaunchStoresKoreanAndFlushesBeforeTheSplash) {
  GameState g;
  engine::testing::Harness h;
  // Starts as true so that the test also fails if no flush comes at all.
  bool sceneWhenFlushed = true;
  const auto id = g.store().addObserver([&](const engine::SettingsEvent& e) {
    if (e.kind == engine::SettingsEvent::Kind::Flush) {
      sceneWhenFlushed = engine::Director::getInstance()->getRunningScene() != nullptr;
    }
  });
  // Interval and size differ from the values expected below, so those checks pass only if the
  // launch sets them itself.
  engine::Director::getInstance()->setAnimationInterval(0.5);
  engine::Director::getInstance()->setDesignResolutionSize(320, 200);
  AppDelegate app;
  ASSERT_TRUE(app.applicationDidFinishLaunching());
  // The observer holds a reference to a local that is destroyed before g, so it is taken off the
  // store here.
  g.store().removeObserver(id);
  EXPECT_EQ(g.events, (std::vector<std::string>{"is_korean=1", "flush"}));
  EXPECT_FALSE(sceneWhenFlushed);
  // The fallback -1 tells a missing key from a stored 0.
  EXPECT_EQ(g.reopened().getInt("is_korean", -1), 1);
  engine::Director* d = engine::Director::getInstance();
  EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 60);
  EXPECT_EQ(d->getWinSize().width, 1024);
  EXPECT_EQ(d->getWinSize().height, 614);
  ASSERT_NE(d->getRunningScene(), nullptr);
  EXPECT_STREQ(d->getRunningScene()->getChildren().at(0)->getTypeName(), "LogoScene");
}

TEST(AppDelegate, AStoredLanguageIsKept) {
  for (int stored : {0, 1, 2}) {
    GameState g;
    engine::testing::Harness h;
    g.store().setInt("is_korean", stored);
    // Storing the value is an event of its own. Once it is cleared, an empty list means the launch
    // neither wrote nor flushed.
    g.events.clear();
    AppDelegate app;
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(g.events.empty());
    EXPECT_EQ(g.store().getInt("is_korean", -1), stored);
  }
}

TEST(AppDelegate, BackgroundAndForegroundInOrderOnAllThreePlayers) {
  GameState g;
  engine::testing::Harness h;
  AppDelegate app;
  app.applicationDidFinishLaunching();
  h.step();
  engine::Audio::music().play("mobix.mp3", true);
  // The number returned identifies this one sound, so its pause and resume can be checked apart
  // from the music.
  const int voice = engine::Audio::player().play("mobix.mp3");
  g.sounds.clear();

  app.applicationDidEnterBackground();
  engine::Director* d = engine::Director::getInstance();
  EXPECT_TRUE(d->isPaused());
  EXPECT_FALSE(d->isAnimating());
  // The vector fixes the order as well: effects, then music, then the audio player. Coming back
  // uses the same order, not the reverse.
  EXPECT_EQ(g.sounds, (std::vector<std::string>{"effect pauseAll", "music pause mobix.mp3",
                                                "audio pauseAll"}));
  EXPECT_FALSE(engine::Audio::music().isPlaying());
  EXPECT_FALSE(engine::Audio::player().isPlaying(voice));
  // Time held: the splash does not move on while away.
  h.advance(10);
  // The next test reaches the main menu within 4.1 seconds of running time, so ten seconds would
  // have left the splash behind had time gone on.
  EXPECT_STREQ(d->getRunningScene()->getChildren().at(0)->getTypeName(), "LogoScene");

  g.sounds.clear();
  app.applicationWillEnterForeground();
  EXPECT_FALSE(d->isPaused());
  EXPECT_TRUE(d->isAnimating());
  EXPECT_EQ(g.sounds, (std::vector<std::string>{"effect resumeAll", "music resume mobix.mp3",
                                                "audio resumeAll"}));
  EXPECT_TRUE(engine::Audio::music().isPlaying());
  EXPECT_TRUE(engine::Audio::player().isPlaying(voice));
}

TEST(AppDelegate, HostResumeReachesTheMainMenuInTheNextFrame) {
  GameState g;
  engine::testing::Harness h;
  // With the consent already stored, the splash leads to the main menu and not to the consent
  // scene.
  g.store().setBool("isCheckPrivacy", true);
  AppDelegate app;
  app.applicationDidFinishLaunching();
  host::hostResumed();  // no main menu yet: nothing happens
  h.advance(4.1);
  ASSERT_NE(mainScene, nullptr);
  // Two entries, the second one marked, so that the check at the end can tell which was removed.
  Util::getInstance()->_eventList.resize(2);
  Util::getInstance()->_eventList[1].tbl_key = "second";
  host::hostResumed();
  h.advance(0.25);
  EXPECT_EQ(Util::getInstance()->_eventList.size(), 2u);
  h.advance(0.1);
  // The front entry goes between 0.25 and 0.35 seconds after the resume, and the marked one moves
  // up to index 0.
  ASSERT_EQ(Util::getInstance()->_eventList.size(), 1u);
  EXPECT_EQ(Util::getInstance()->_eventList[0].tbl_key, "second");
}

// A loaded phone at its thread limit: the pictures preloaded at launch are decoded on the main
// thread, and the home screen's request fails as a network failure would, never ending the game.
TEST(AppDelegate, WithNoThreadToBeHadTheHomeScreenShowsTheNetworkNotice) {
  // Stops the threads that already run and makes further starts fail. Declared before the other
  // objects, it is destroyed after them, so the fault lasts through their teardown. The destructor
  // must clear it, as the pool is shared with the tests that follow.
  struct NoThreads {
    NoThreads() {
      engine::WorkerPool::shared().stopThreads();
      engine::WorkerPool::setThreadStartFault([] { return true; });
    }
    ~NoThreads() { engine::WorkerPool::setThreadStartFault(nullptr); }
  } noThreads;
  GameState g;
  engine::testing::Harness h;
  g.store().setBool("isCheckPrivacy", true);
  AppDelegate app;
  ASSERT_TRUE(app.applicationDidFinishLaunching());
  h.advance(4.5);
  ASSERT_NE(mainScene, nullptr);
  EXPECT_NE(mainScene->getChildByTag(MainScene::kNetworkErrorTag), nullptr);
  EXPECT_FALSE(h.director().isEnded());
  // Zero shows that everything up to the notice was done without a pool thread.
  EXPECT_EQ(engine::WorkerPool::shared().threadCount(), 0u);
}

}  // namespace
