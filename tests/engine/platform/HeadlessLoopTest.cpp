/*
 * Drives a small application through the headless loop and checks launch, frame counts, background
 * and foreground, pacing, surface size and the end. Frames advance a simulated clock by 1/60 s, so
 * seconds of play pass without real waiting unless pacing is asked for. The harness is set up
 * before the application and the loop, and launch() has to succeed before frames are run.
 */
#include "engine/platform/HeadlessLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/platform/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

namespace {

// Starts a scene that ends the program after 2 s, and logs the lifecycle calls.
class TestApp : public engine::Application {
 public:
  std::vector<std::string> calls;

  void initGLContextAttrs() override {
    calls.push_back("attrs");
    engine::GLContextAttrs attrs;
    attrs.multisamplingCount = 4;
    setGLContextAttrs(attrs);
  }
  bool applicationDidFinishLaunching() override {
    calls.push_back("launch");
    auto* director = engine::Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    auto* scene = engine::Scene::create();
    // At 1/60 s a frame this takes 120 updated frames, and ending the director is what stops the
    // loop.
    scene->scheduleOnce([director](float) { director->end(); }, 2.0f, "end");
    director->runWithScene(scene);
    return true;
  }
  void applicationDidEnterBackground() override {
    calls.push_back("background");
    engine::Director::getInstance()->stopAnimation();
  }
  void applicationWillEnterForeground() override {
    calls.push_back("foreground");
    engine::Director::getInstance()->startAnimation();
  }
};

}  // namespace

TEST(HeadlessLoop, LaunchesRunsFixedFramesAndStopsAtTheEnd) {
  engine::testing::Harness h;
  TestApp app;
  EXPECT_EQ(engine::Application::getInstance(), &app);
  engine::HeadlessLoop loop(app);
  ASSERT_TRUE(loop.launch());
  EXPECT_EQ(engine::Application::getGLContextAttrs().multisamplingCount, 4);
  std::vector<double> starts;
  // The hook receives the time at which a frame starts, so the last of 60 frames reports 59/60 and
  // not 1.0.
  loop.setBeforeFrame([&](double t) { starts.push_back(t); });
  EXPECT_EQ(loop.runUntil(1.0), 60u);
  EXPECT_NEAR(starts.back(), 59.0 / 60, 1e-6);

  // Background twice counts once; the clock runs on while the frame loop is stopped.
  loop.enterBackground();
  loop.enterBackground();
  EXPECT_EQ(loop.runUntil(1.5), 30u);
  loop.enterForeground();
  EXPECT_EQ(app.calls, (std::vector<std::string>{"attrs", "launch", "background", "foreground"}));

  // The scene's 2 s timer only counts frames that were updated: 60 before, 60 after.
  EXPECT_EQ(loop.runUntilEnd(1000), 60u);
  // 60 frames, 30 in the background and 60 more make 150, and 150 / 60 = 2.5 s.
  EXPECT_NEAR(h.time(), 2.5, 1e-4);
  EXPECT_TRUE(h.director().isEnded());
  EXPECT_EQ(loop.runUntil(100.0), 0u);
}

TEST(HeadlessLoop, FramesKeepToTheWallClockOnlyWhileAskedTo) {
  engine::testing::Harness h;
  TestApp app;
  engine::HeadlessLoop loop(app);
  ASSERT_TRUE(loop.launch());
  int paced = 0;  // the next frames kept to the clock
  // True for as many calls as paced holds, then false; the first test stops the count at 0.
  loop.setPaceToRealTime([&paced] { return paced > 0 && paced--; });
  paced = 12;
  const auto start = std::chrono::steady_clock::now();
  loop.runUntil(0.5);  // 30 frames, 12 of them paced: at least 11 intervals between them
  // Eleven full intervals last about 183 ms; 16 ms each gives 176 and leaves room for rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(11 * 16));
  EXPECT_EQ(paced, 0);
}

TEST(HeadlessLoop, ThePortsSurfaceReachesTheRendererAndNoFrameFollowsTheEnd) {
  struct SizedRenderer : engine::NullRenderer {
    void setDrawableSize(int width, int height) override { sizes.push_back({width, height}); }
    std::vector<std::pair<int, int>> sizes;
  } renderer;
  engine::testing::Harness h;
  h.director().setRenderer(&renderer);
  TestApp app;
  engine::HeadlessLoop loop(app, {2048, 1228, 2});
  ASSERT_TRUE(loop.launch());
  loop.surfaceChanged();
  EXPECT_EQ(renderer.sizes, (std::vector<std::pair<int, int>>{{2048, 1228}}));
  EXPECT_EQ(loop.surface().density, 2);

  int hooks = 0;
  loop.setBeforeFrame([&hooks](double) { ++hooks; });
  EXPECT_TRUE(loop.frame());
  h.director().end();
  EXPECT_FALSE(loop.frame());
  // The frame refused after the end did not run the hook.
  EXPECT_EQ(hooks, 1);
  // The renderer is local to this test, so the director must let go of it first.
  h.director().setRenderer(nullptr);
}
