#include <gtest/gtest.h>

#include <vector>

#include "engine/action/ActionInstant.h"
#include "engine/action/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/schedule/Scheduler.h"
#include "engine/testing/Harness.h"

namespace engine {
namespace {

// Work started at game time T sees its first dt in the frame that reaches T + dt, wherever in
// the frame step it was started: so a 0.5 s wait started at frame 10 ends in frame 40.
TEST(FrameTiming, HalfASecondStartedInFrameTenEndsInFrameForty) {
  enum class From { FrameListener, MainThreadQueue, Timer, Action };
  for (From from : {From::FrameListener, From::MainThreadQueue, From::Timer, From::Action}) {
    SCOPED_TRACE(static_cast<int>(from));
    testing::Harness h;
    Director& director = h.director();
    Scene* scene = Scene::create();
    h.run(scene);
    Node* node = Node::create();
    scene->addChild(node);
    const uint64_t startFrame = director.getTotalFrames() + 10;
    std::vector<uint64_t> timerAt, actionAt;
    auto start = [&] {
      node->scheduleOnce([&](float) { timerAt.push_back(director.getTotalFrames()); }, 0.5f,
                         "wait");
      node->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] {
                                         actionAt.push_back(director.getTotalFrames());
                                       })));
    };
    ObserverToken listener;
    switch (from) {
      case From::FrameListener:
        listener = director.addFrameListener([&](float) {
          if (director.getTotalFrames() == startFrame) start();
        });
        break;
      case From::MainThreadQueue:
        listener = director.addFrameListener([&](float) {
          // Runs later in this frame's step, after the listeners.
          if (director.getTotalFrames() == startFrame) {
            director.getScheduler()->performInMainThread(start);
          }
        });
        break;
      case From::Timer:
        node->scheduleOnce([&](float) { start(); }, 10 / 60.f, "start");
        break;
      case From::Action:
        node->runAction(Sequence::create(DelayTime::create(10 / 60.f), CallFunc::create(start)));
        break;
    }
    h.step(60);
    director.removeFrameListener(listener);
    EXPECT_EQ(timerAt, std::vector<uint64_t>{startFrame + 30});
    EXPECT_EQ(actionAt, std::vector<uint64_t>{startFrame + 30});
  }
}

}  // namespace
}  // namespace engine
