// One frame of a scene whose every node runs a forever-repeating move: the whole frame step
// (scheduler, actions, drawing order and transforms through a null renderer, pool drain), and
// its update and visit halves. per_node is the time of one frame divided by the node count.
#include <benchmark/benchmark.h>

#include "engine/action/ActionInterval.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/schedule/Scheduler.h"
#include "engine/testing/Harness.h"

namespace {

constexpr float kDt = 1.0f / 60;

// N nodes in layers of 100, each moving right forever.
engine::Scene* movingScene(long count) {
  auto* scene = engine::Scene::create();
  engine::Layer* layer = nullptr;
  for (long i = 0; i < count; ++i) {
    if (i % 100 == 0) {
      layer = engine::Layer::create();
      scene->addChild(layer);
    }
    auto* node = engine::Node::create();
    node->setContentSize(engine::Size(10, 10));
    node->setPosition(static_cast<float>(i % 1000), static_cast<float>(i / 1000));
    node->runAction(
        engine::RepeatForever::create(engine::MoveBy::create(1.0f, engine::Vec2(5, 0))));
    layer->addChild(node, static_cast<int>(i % 3));
  }
  return scene;
}

void perNode(benchmark::State& state) {
  state.counters["per_node"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Frame>
void runFrames(benchmark::State& state, Frame frame) {
  engine::testing::Harness h;
  h.renderer().setRecording(false);
  h.run(movingScene(state.range(0)));
  h.step(2);  // actions started, children sorted
  for (auto _ : state) frame(h.director());
  perNode(state);
}

void BM_FrameStep(benchmark::State& state) {
  runFrames(state, [](engine::Director& d) { d.mainLoopStep(kDt); });
}

void BM_UpdateOnly(benchmark::State& state) {
  runFrames(state, [](engine::Director& d) { d.getScheduler()->update(kDt); });
}

// Every transform recomputed, as when every node moved.
void BM_VisitOnly(benchmark::State& state) {
  engine::DrawList frame;
  runFrames(state, [&frame](engine::Director& d) {
    frame.begin(d.getWinSize());
    d.getRunningScene()->visit(frame, engine::AffineTransform::identity(), true);
    frame.end();
  });
}

// Leaving a scene: every node exits, is cleaned up (actions stopped) and freed.
void BM_ReplaceScene(benchmark::State& state) {
  engine::testing::Harness h;
  h.renderer().setRecording(false);
  h.run(engine::Scene::create());
  for (auto _ : state) {
    state.PauseTiming();
    h.director().replaceScene(movingScene(state.range(0)));
    h.step(2);
    h.director().replaceScene(engine::Scene::create());
    state.ResumeTiming();
    h.step();
  }
  perNode(state);
}

}  // namespace

// Past a few thousand nodes the scene no longer fits the cache: the cost per node steps up
// once, then stays flat.
BENCHMARK(BM_FrameStep)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000);
BENCHMARK(BM_UpdateOnly)->Arg(1000)->Arg(10000);
BENCHMARK(BM_VisitOnly)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ReplaceScene)->Arg(1000)->Arg(10000);
