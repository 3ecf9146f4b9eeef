// Scene changes against the frames around them: the program from launch (splash, consent,
// home screen, course opening; 30 s of game time), autoplayed on virtual time through the null
// renderer.
// Each frame's wall time is taken; "worst_change_ratio" is the slowest frame in which the
// running scene changed (or the one after) over the median frame of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Classes/app/AppDelegate.h"
#include "desktop/Autoplay.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/testing/Harness.h"
#include "tests/Classes/support/GameTestSupport.h"

namespace {

constexpr double kGameSeconds = 30;

void BM_SceneChangeFrames(benchmark::State& state) {
  engine::setLogToStderr(false);
  double worstRatio = 0, median = 0, worst = 0, changes = 0;
  for (auto _ : state) {
    gametest::GameState g;
    engine::testing::Harness h;
    AppDelegate app;
    app.applicationDidFinishLaunching();
    desktop::Autoplayer autoplay;
    autoplay.start(0, 1);
    std::vector<double> frames, changeFrames;
    engine::Scene* shown = h.director().getRunningScene();
    bool changedBefore = false;
    while (h.time() < kGameSeconds && !autoplay.finished() && frames.size() < 20000) {
      autoplay.beforeFrame(h.time());
      const auto t0 = std::chrono::steady_clock::now();
      h.step();
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      frames.push_back(ms);
      const bool changed = h.director().getRunningScene() != shown;
      shown = h.director().getRunningScene();
      if (changed || changedBefore) changeFrames.push_back(ms);
      changedBefore = changed;
    }
    std::sort(frames.begin(), frames.end());
    median = frames.empty() ? 0 : frames[frames.size() / 2];
    worst = changeFrames.empty() ? 0 : *std::max_element(changeFrames.begin(), changeFrames.end());
    worstRatio = median > 0 ? worst / median : 0;
    changes = static_cast<double>(changeFrames.size());
  }
  state.counters["median_frame_ms"] = median;
  state.counters["worst_change_ms"] = worst;
  state.counters["worst_change_ratio"] = worstRatio;
  state.counters["change_frames"] = changes;
  engine::setLogToStderr(true);
}
BENCHMARK(BM_SceneChangeFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
