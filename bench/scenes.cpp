// Scene changes against the frames around them, and the worst frame of all: the program from
// launch to the course's end (splash, consent, home screen with the development server's
// answer over loopback, its pictures downloaded and its popups closed, course opening, every
// step of the course, the course end), autoplayed on virtual time, through the null renderer
// (the engine alone) and through the GL renderer offscreen (each frame finished on the GPU, as
// a swap would wait).
// A device gives the workers that make the next scene's pictures, skeletons, faces and glyphs
// real time: while such work is under way, frames keep a 60 Hz pace (waits outside the
// frames' times).
// A change begins in the frame where the running scene changes or the course creates a step's
// activity, and lasts kChangeSeconds of game time or until the next change: a curtain shows
// its new step 2 s in, the home screen's fade shows the course at 1 s. Counters: the median
// frame of the whole run, the worst frame of each change (worst_*_ms), the worst of all over
// the median (worst_change_ratio) and over a 60 Hz frame (worst_change_frames_60hz: up to 2 is
// no visible hitch), and the worst frame of the whole run (worst_frame_ms, against a quarter
// of a 60 Hz frame); wall time with the null renderer, main-thread CPU time with GL.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/app/AppDelegate.h"
#include "Classes/course/GameKorean.h"
#include "Classes/net/CommonRPC.h"
#include "desktop/Autoplay.h"
#include "desktop/EmbeddedServer.h"
#include "engine/asset/SpriteFrameCache.h"
#include "engine/asset/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/scene/Director.h"
#include "engine/setup/Backends.h"
#include "engine/setup/OffscreenContext.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/testing/Harness.h"
#include "engine/text/Font.h"
#include "host/AppConfig.h"
#include "tests/Classes/support/GameTestSupport.h"

namespace {

constexpr double kChangeSeconds = 2.5;
constexpr double kFrameBudgetMs = 1000.0 / 60;
constexpr double kMaxGameSeconds = 400;  // the course ends at about 275 s

enum class Kind { SplashToConsent, ConsentToHome, HomeToCourse, Step };

// The embedded development server on a free loopback port, the game's client sending to it
// through the platform's HTTP transport, for the life of the object.
class LoopbackServer {
 public:
  explicit LoopbackServer(const std::string& dataDir) {
    hangulserver::ServerOptions options;
    options.port = 0;
    options.answersDir = HANGUL_SERVER_ANSWERS;
    options.picturesDir = HANGUL_SERVER_PICTURES;
    options.dbPath = dataDir + "/server-reports.sqlite";
    options.log = [](const std::string&) {};  // its request lines would fill the output
    std::string error;
    if (!_server.start(options, HANGUL_SERVER_MODULE, &error)) {
      engine::warn("bench: the development server does not start: %s", error.c_str());
    }
    _server.waitUntilListening();
    host::AppConfig config = host::appConfig();
    config.initServer = _server.url();
    config.reportServer = _server.url();
    host::setAppConfig(config);
    delete CommonRPC::_instance;
    CommonRPC::_instance = nullptr;
    engine::installHttpClient();
  }
  ~LoopbackServer() {
    while (engine::HttpClient::getInstance().outstanding() > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    delete CommonRPC::_instance;
    CommonRPC::_instance = nullptr;
    host::setAppConfig(host::AppConfig());
    _server.stop();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

 private:
  desktop::EmbeddedServer _server;
};

// A frame's wall time, and the main thread's CPU time (what a GPU rasterising elsewhere
// leaves to the frame; steadier than the wall on a busy machine).
struct FrameTime {
  double wallMs = 0;
  double cpuMs = 0;
};

struct Change {
  Kind kind = Kind::Step;
  double until = 0;  // game time the change's window ends
  FrameTime worst;
};

struct Run {
  std::vector<FrameTime> frames;
  std::vector<Change> changes;
};

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

Kind sceneKind(int sceneChanges) {
  switch (sceneChanges) {
    case 1:
      return Kind::SplashToConsent;
    case 2:
      return Kind::ConsentToHome;
    default:
      return Kind::HomeToCourse;
  }
}

// Launch to the course's end.
Run play(engine::GlRenderer* gl) {
  // Cold, as a fresh launch: nothing decoded or read by an earlier repetition.
  engine::TextureCache::getInstance().removeAll();
  engine::SpriteFrameCache::getInstance().removeAll();
  engine::Font::purgeCache();
  gametest::GameState g;
  engine::testing::Harness h;
  // The development server over loopback, as a device on a good line: its normal answer with
  // the header icons, two events and a promotion, whose pictures are downloaded afresh.
  LoopbackServer server(g.dir());
  if (gl) h.director().setRenderer(gl);
  AppDelegate app;
  app.applicationDidFinishLaunching();
  desktop::Autoplayer autoplay;
  autoplay.start(0, 1);
  Run run;
  int sceneChanges = 0;
  // A change ends where the next one begins, so that no frame counts for two.
  auto begin = [&](Kind kind) {
    for (Change& c : run.changes) c.until = std::min(c.until, h.time() - 1e-6);
    run.changes.push_back({kind, h.time() + kChangeSeconds, {}});
  };
  GameKorean::setStepObserver([&](int, const char*) { begin(Kind::Step); });
  engine::Scene* shown = h.director().getRunningScene();
  while (h.time() < kMaxGameSeconds && !autoplay.finished() && !h.director().isEnded()) {
    // A request under way is answered before the next frame, outside the frame's time.
    while (engine::HttpClient::getInstance().outstanding() > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    autoplay.beforeFrame(h.time());
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = threadCpuMs();
    h.step();
    if (gl) gl->finish();
    const FrameTime frame{
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
        threadCpuMs() - cpu0};
    if (engine::TextureCache::getInstance().preloadsPending() > 0 ||
        engine::SkeletonAnimation::preloadsUnderWay() > 0 || engine::Font::aheadUnderWay() > 0) {
      std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
    }
    run.frames.push_back(frame);
    // Only the first three: later ones (the course's end and its way back) are not measured.
    if (h.director().getRunningScene() != shown && sceneChanges < 3) {
      ++sceneChanges;
      begin(sceneKind(sceneChanges));
    }
    shown = h.director().getRunningScene();
    for (Change& c : run.changes) {
      if (h.time() > c.until + 1e-9) continue;
      c.worst.wallMs = std::max(c.worst.wallMs, frame.wallMs);
      c.worst.cpuMs = std::max(c.worst.cpuMs, frame.cpuMs);
    }
  }
  GameKorean::setStepObserver(nullptr);
  return run;
}

enum class Clock { Wall, MainThreadCpu };

void report(benchmark::State& state, engine::GlRenderer* gl, Clock clock) {
  engine::setLogToStderr(false);
  Run run;
  for (auto _ : state) run = play(gl);
  engine::setLogToStderr(true);
  auto of = [clock](const FrameTime& t) { return clock == Clock::Wall ? t.wallMs : t.cpuMs; };
  std::vector<double> frames;
  for (const FrameTime& t : run.frames) frames.push_back(of(t));
  std::sort(frames.begin(), frames.end());
  const double median = frames.empty() ? 0 : frames[frames.size() / 2];
  auto worstOf = [&](auto match) {
    double worst = 0;
    for (const Change& c : run.changes) {
      if (match(c.kind)) worst = std::max(worst, of(c.worst));
    }
    return worst;
  };
  auto only = [](Kind kind) { return [kind](Kind k) { return k == kind; }; };
  const double worst = worstOf([](Kind) { return true; });
  state.counters["median_frame_ms"] = median;
  state.counters["worst_frame_ms"] = frames.empty() ? 0 : frames.back();
  // The main thread's own work in it, whatever else the machine's load or a wait added.
  double worstCpu = 0;
  for (const FrameTime& t : run.frames) worstCpu = std::max(worstCpu, t.cpuMs);
  state.counters["worst_frame_cpu_ms"] = worstCpu;
  state.counters["worst_change_ms"] = worst;
  state.counters["worst_change_ratio"] = median > 0 ? worst / median : 0;
  state.counters["worst_change_frames_60hz"] = worst / kFrameBudgetMs;
  state.counters["worst_splash_consent_ms"] = worstOf(only(Kind::SplashToConsent));
  state.counters["worst_consent_home_ms"] = worstOf(only(Kind::ConsentToHome));
  state.counters["worst_home_course_ms"] = worstOf(only(Kind::HomeToCourse));
  state.counters["worst_step_ms"] = worstOf(only(Kind::Step));
  state.counters["changes"] = static_cast<double>(run.changes.size());
}

void BM_SceneChangeFrames(benchmark::State& state) {
  report(state, nullptr, Clock::Wall);
}
BENCHMARK(BM_SceneChangeFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneChangeFramesGl(benchmark::State& state) {
  std::unique_ptr<engine::OffscreenContext> context = engine::OffscreenContext::create();
  if (!context) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  context->makeCurrent();
  // Timed on the main thread's CPU clock: the rasteriser's threads stand for a GPU, and on a
  // shared machine their wall time is mostly waiting for a core.
  report(state, &context->renderer(), Clock::MainThreadCpu);
}
BENCHMARK(BM_SceneChangeFramesGl)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
