#include "engine/platform/HostLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/event/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/testing/Harness.h"

namespace engine {
namespace {

// A rendering context that records the sizes its renderer is given.
struct FakeContext : HostLoop::Context {
  struct SizedRenderer : NullRenderer {
    void setDrawableSize(int width, int height) override { sizes.push_back({width, height}); }
    std::vector<std::pair<int, int>> sizes;
  } sized;
  Renderer& renderer() override { return sized; }
};

// The game: one scene whose touch listener writes down where touches land.
class App : public Application {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> touches;

  void initGLContextAttrs() override { calls.push_back("attrs"); }
  bool applicationDidFinishLaunching() override {
    calls.push_back("launch");
    Scene* scene = Scene::create();
    auto* listener = EventListenerTouchOneByOne::create();
    auto note = [this](char phase, Touch* t) {
      touches.push_back(std::string(1, phase) + std::to_string(t->getId()) + " " +
                        std::to_string(static_cast<int>(t->getLocation().x)) + "," +
                        std::to_string(static_cast<int>(t->getLocation().y)));
    };
    listener->onTouchBegan = [note](Touch* t, Event*) {
      note('B', t);
      return true;
    };
    listener->onTouchMoved = [note](Touch* t, Event*) { note('M', t); };
    listener->onTouchEnded = [note](Touch* t, Event*) { note('E', t); };
    listener->onTouchCancelled = [note](Touch* t, Event*) { note('C', t); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    Director::getInstance()->runWithScene(scene);
    return true;
  }
  void applicationDidEnterBackground() override { calls.push_back("background"); }
  void applicationWillEnterForeground() override { calls.push_back("foreground"); }
};

TEST(HostLoop, TheHostsThreadsDriveTheGameAsAPhonesDo) {
  testing::Harness h;
  App app;
  std::vector<FakeContext*> contexts;
  int made = 0;
  HostLoop loop(app, [&](int, int) {
    ++made;
    auto context = std::make_unique<FakeContext>();
    contexts.push_back(context.get());
    return context;
  });
  loop.touch(HostLoop::Down, 0, 10, 10);  // no surface yet: dropped
  EXPECT_FALSE(loop.drawFrame()) << "nothing to draw before the surface";

  // The GL thread (this one): the first surface launches the game, drawn at its size.
  ASSERT_TRUE(loop.surfaceCreated(2048, 1228));
  EXPECT_EQ(app.calls, (std::vector<std::string>{"attrs", "launch"}));
  EXPECT_EQ(h.director().getRenderer(), &contexts.at(0)->sized);
  EXPECT_EQ(contexts[0]->sized.sizes, (std::vector<std::pair<int, int>>{{2048, 1228}}));
  EXPECT_TRUE(loop.drawFrame());

  // The UI thread: pixels (y down) of the 2048 x 1228 surface land at design points.
  std::thread ui([&loop] {
    loop.touch(HostLoop::Down, 0, 200, 228);
    loop.touch(HostLoop::PointerDown, 1, 2048, 1228);
    loop.touch(HostLoop::Move, 0, 400, 428);
    loop.touch(HostLoop::PointerUp, 1, 2048, 1228);
    loop.touch(HostLoop::Up, 0, 400, 428);
    loop.touch(HostLoop::Down, 2, 0, 0);
    loop.touch(HostLoop::Cancel, 2, 0, 0);
    loop.touch(9, 2, 0, 0);
  });
  ui.join();
  EXPECT_TRUE(app.touches.empty()) << "delivered by the next frame, not on the UI thread";
  EXPECT_TRUE(loop.drawFrame());
  EXPECT_EQ(app.touches, (std::vector<std::string>{"B0 100,500", "B1 1024,0", "M0 200,400",
                                                   "E1 1024,0", "E0 200,400", "B2 0,614",
                                                   "C2 0,614"}));

  // Pause and resume arrive on the GL thread, once each; frames stop meanwhile.
  loop.pause();
  loop.pause();
  loop.resume();
  loop.resume();
  EXPECT_EQ(app.calls, (std::vector<std::string>{"attrs", "launch", "background", "foreground"}));

  // The surface goes and comes back: a new context, no second launch.
  loop.surfaceDestroyed();
  EXPECT_EQ(loop.renderer(), nullptr);
  EXPECT_NE(h.director().getRenderer(), &contexts[0]->sized);
  loop.touch(HostLoop::Down, 0, 10, 10);  // dropped: no surface
  ASSERT_TRUE(loop.surfaceCreated(1024, 614));
  EXPECT_EQ(made, 2);
  EXPECT_EQ(h.director().getRenderer(), &contexts.at(1)->sized);
  EXPECT_EQ(app.calls.size(), 4u);
  app.touches.clear();
  loop.touch(HostLoop::Down, 0, 1024, 0);
  EXPECT_TRUE(loop.drawFrame());
  EXPECT_EQ(app.touches, (std::vector<std::string>{"B0 1024,614"}));

  h.director().end();
  EXPECT_FALSE(loop.drawFrame());
}

}  // namespace
}  // namespace engine
