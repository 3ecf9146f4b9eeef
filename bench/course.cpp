// How much faster than real time a headless autoplayed course runs: the whole course from the
// opening's start press to the course end, on virtual time with the null renderer and virtual
// audio, played by the autoplay driver through the touch input. The "speedup" counter is
// game seconds per wall-clock second.
#include <benchmark/benchmark.h>

#include "Classes/course/GameKorean.h"
#include "desktop/Autoplay.h"
#include "engine/base/Log.h"
#include "engine/testing/Harness.h"
#include "tests/Classes/support/CourseTestSupport.h"
#include "tests/Classes/support/GameTestSupport.h"

namespace {

void BM_AutoplayedCourse(benchmark::State& state) {
  engine::setLogToStderr(false);
  double gameSeconds = 0;
  for (auto _ : state) {
    gametest::GameState g;
    gametest::selectCourse();
    engine::testing::Harness h;
    h.run(GameKorean::createScene());
    desktop::Autoplayer autoplay;
    autoplay.start(0, 1);
    while (!autoplay.finished() && h.time() < 3600) {
      autoplay.beforeFrame(h.time());
      h.step();
    }
    if (!autoplay.finished()) state.SkipWithError("the course did not end within an hour");
    gameSeconds += h.time();
  }
  state.counters["game_s"] =
      benchmark::Counter(gameSeconds / static_cast<double>(state.iterations()));
  state.counters["speedup"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  engine::setLogToStderr(true);
}
BENCHMARK(BM_AutoplayedCourse)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
