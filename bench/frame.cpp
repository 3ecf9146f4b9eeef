// What a steady frame costs the engine: 10,000 sprites moving by repeated actions against the
// same sprites standing still (both through the null renderer, so no driver hides the engine),
// and the heap allocations of a steady frame, null and GL renderer, counted by a malloc that
// counts every call in the process (the driver's threads included); beside them, plain GL
// frames without the engine, to tell what the driver allocates for any draw.
#include <benchmark/benchmark.h>

#include <execinfo.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/course/GameKorean.h"
#include "bench/PlainGl.h"
#include "desktop/Autoplay.h"
#include "engine/action/ActionInterval.h"
#include "engine/asset/Texture.h"
#include "engine/asset/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlGl.h"
#include "engine/render/opengl/GlApi.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/setup/OffscreenContext.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/testing/Harness.h"
#include "engine/text/Font.h"
#include "tests/Classes/menu/MenuTestSupport.h"
#include "tests/Classes/support/CourseTestSupport.h"

namespace {
std::atomic<unsigned long> allocations{0};
std::atomic<unsigned long> mainThreadAllocations{0};
thread_local bool mainThread = false;
thread_local bool inTrace = false;
void counted() {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (mainThread) {
    mainThreadAllocations.fetch_add(1, std::memory_order_relaxed);
    if (!inTrace && getenv("ALLOC_TRACE")) {
      inTrace = true;
      void* b[24];
      int n = backtrace(b, 24);
      backtrace_symbols_fd(b, n, 2);
      write(2, "--\n", 3);
      inTrace = false;
    }
  }
}
}  // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);

void* malloc(size_t size) {
  counted();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  counted();
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  counted();
  return __libc_realloc(p, size);
}
}

namespace {

using namespace engine;

constexpr float kDt = 1.0f / 60;
constexpr int kSprites = 10000;

Texture* picture() {
  static Texture* texture = [] {
    Image image;
    image.width = image.height = 32;
    image.pixels.assign(32 * 32 * 4, 255);
    Texture* t = Texture::create(std::move(image), "bench-frame");
    t->retain();
    return t;
  }();
  return texture;
}

// Sprites in layers of 100, turned and faded; each moves forever when `moving`. The sprites
// and their actions are handed out when asked for.
Scene* spriteScene(bool moving, std::vector<Sprite*>* sprites = nullptr,
                   std::vector<RefPtr<Action>>* actions = nullptr) {
  Scene* scene = Scene::create();
  Layer* layer = nullptr;
  for (int i = 0; i < kSprites; ++i) {
    if (i % 100 == 0) {
      layer = Layer::create();
      scene->addChild(layer);
    }
    Sprite* s = Sprite::createWithTexture(picture());
    s->setPosition(static_cast<float>((i * 37) % 1024), static_cast<float>((i * 53) % 614));
    s->setRotation(static_cast<float>(i % 360));
    s->setOpacity(static_cast<uint8_t>(128 + i % 128));
    if (moving) {
      Action* a = s->runAction(RepeatForever::create(MoveBy::create(1.0f, Vec2(5, 0))));
      if (actions) actions->emplace_back(a);
    }
    layer->addChild(s);
    if (sprites) sprites->push_back(s);
  }
  return scene;
}

void frames(benchmark::State& state, bool moving) {
  testing::Harness h;
  h.renderer().setRecording(false);
  h.run(spriteScene(moving));
  h.step(2);
  for (auto _ : state) h.director().mainLoopStep(kDt);
  state.counters["per_sprite_ns"] = benchmark::Counter(
      kSprites * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SpritesStill(benchmark::State& state) {
  frames(state, false);
}
BENCHMARK(BM_SpritesStill)->Unit(benchmark::kMillisecond);

void BM_SpritesMoving(benchmark::State& state) {
  frames(state, true);
}
BENCHMARK(BM_SpritesMoving)->Unit(benchmark::kMillisecond);

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The very same nodes (same heap, same order) with their actions and without, a steady frame
// of each in turn in every iteration, so the machine's load weighs on both alike. Between
// them, untimed, the actions are taken off or put back, and a frame lets that settle (the
// removed entries swept; the put-back passes started).
void BM_SpritesMovingVsStill(benchmark::State& state) {
  testing::Harness h;
  h.renderer().setRecording(false);
  std::vector<Sprite*> sprites;
  std::vector<RefPtr<Action>> actions;
  h.run(spriteScene(true, &sprites, &actions));
  h.step(2);
  Director& director = h.director();
  using Clock = std::chrono::steady_clock;
  Clock::duration movingWall{}, stillWall{};
  double movingCpu = 0, stillCpu = 0;
  auto timed = [&](Clock::duration& wall, double& cpu) {
    const auto t0 = Clock::now();
    const double c0 = threadCpuSeconds();
    director.mainLoopStep(kDt);
    cpu += threadCpuSeconds() - c0;
    wall += Clock::now() - t0;
  };
  for (auto _ : state) {
    timed(movingWall, movingCpu);
    state.PauseTiming();
    for (Sprite* s : sprites) s->stopAllActions();
    director.mainLoopStep(kDt);
    state.ResumeTiming();
    timed(stillWall, stillCpu);
    state.PauseTiming();
    for (size_t i = 0; i < sprites.size(); ++i) sprites[i]->runAction(actions[i].get());
    director.mainLoopStep(kDt);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["moving_ms"] = std::chrono::duration<double, std::milli>(movingWall).count() / n;
  state.counters["still_ms"] = std::chrono::duration<double, std::milli>(stillWall).count() / n;
  state.counters["moving_cpu_ms"] = movingCpu * 1000 / n;
  state.counters["still_cpu_ms"] = stillCpu * 1000 / n;
  state.counters["ratio"] = stillCpu > 0 ? movingCpu / stillCpu : 0;
  state.counters["wall_ratio"] = stillWall.count() > 0
                                     ? std::chrono::duration<double>(movingWall).count() /
                                           std::chrono::duration<double>(stillWall).count()
                                     : 0;
}
BENCHMARK(BM_SpritesMovingVsStill)->Unit(benchmark::kMillisecond);

// Allocations of `frame` on the main thread (our code and the driver entry points we call;
// the driver's rasteriser threads allocate on their own) and in all threads.
struct Counted {
  unsigned long ours = 0, all = 0;
};
Counted counted(const std::function<void()>& frame) {
  const unsigned long before = allocations.load(), oursBefore = mainThreadAllocations.load();
  mainThread = true;
  frame();
  mainThread = false;
  return {mainThreadAllocations.load() - oursBefore, allocations.load() - before};
}

// Allocations per steady frame of a moving scene: frames are stepped a while first, so
// buffers have grown to what the scene needs.
void countAllocations(benchmark::State& state, const std::function<void()>& frame) {
  for (int i = 0; i < 10; ++i) frame();
  unsigned long all = 0, ours = 0, frames = 0;
  for (auto _ : state) {
    const Counted c = counted(frame);
    all += c.all;
    ours += c.ours;
    ++frames;
  }
  const double n = frames ? static_cast<double>(frames) : 1;
  state.counters["allocs_per_frame"] = static_cast<double>(ours) / n;
  state.counters["allocs_all_threads"] = static_cast<double>(all) / n;
}

void BM_AllocationsNull(benchmark::State& state) {
  testing::Harness h;
  h.renderer().setRecording(false);
  h.run(spriteScene(true));
  countAllocations(state, [&] { h.director().mainLoopStep(kDt); });
}
BENCHMARK(BM_AllocationsNull)->Unit(benchmark::kMillisecond);

// An offscreen context made current; null, with the benchmark skipped, where none can be had.
std::unique_ptr<OffscreenContext> currentOffscreen(benchmark::State& state) {
  std::unique_ptr<OffscreenContext> c = OffscreenContext::create();
  if (c)
    c->makeCurrent();
  else
    state.SkipWithError("no offscreen GL context");
  return c;
}

void BM_AllocationsGl(benchmark::State& state) {
  std::unique_ptr<OffscreenContext> c = currentOffscreen(state);
  if (!c) return;
  Director* director = Director::getInstance();
  director->purge();
  director->setRenderer(&c->renderer());
  director->runWithScene(spriteScene(true));
  countAllocations(state, [&] { director->mainLoopStep(kDt); });
  director->purge();
  director->setRenderer(nullptr);
}
BENCHMARK(BM_AllocationsGl)->Unit(benchmark::kMillisecond);

// Plain GL, no engine: a clear and one indexed draw of N turned 32 x 32 quads (position,
// colour bytes, texture coordinates; buffers refilled in place), as a program of its own
// would draw them. N = 1 is the least any drawn frame asks of the driver.
void BM_AllocationsPlainGl(benchmark::State& state) {
  std::unique_ptr<OffscreenContext> c = currentOffscreen(state);
  if (!c) return;
  GlApi gl;
  if (!gl.load(sdlGlProcAddress(), nullptr)) {
    state.SkipWithError("GL entry points missing");
    return;
  }
  const char* vs =
      "attribute vec2 p; attribute vec4 c; attribute vec2 t; varying vec4 vc; varying vec2 vt;"
      "void main() { gl_Position = vec4(p, 0.0, 1.0); vc = c; vt = t; }";
  const char* fs =
      "precision mediump float; uniform sampler2D s; varying vec4 vc; varying vec2 vt;"
      "void main() { gl_FragColor = vc * texture2D(s, vt); }";
  const char* const names[3] = {"p", "c", "t"};
  const GLuint program = bench::linkPlainProgram(gl, vs, fs, names);
  struct V {
    float x, y;
    uint8_t rgba[4];
    float u, v;
  };
  const int n = static_cast<int>(state.range(0));
  std::vector<V> vertices;
  std::vector<uint16_t> indices;
  for (int i = 0; i < n; ++i) {
    const float cx = static_cast<float>((i * 37) % 1024), cy = static_cast<float>((i * 53) % 614);
    const float a = static_cast<float>(i % 360) * 0.0174533f;
    const uint8_t o = static_cast<uint8_t>(128 + i % 128);
    for (int k = 0; k < 4; ++k) {
      const float lx = k & 1 ? 16.0f : -16.0f, ly = k & 2 ? 16.0f : -16.0f;
      vertices.push_back({(cx + lx * std::cos(a) - ly * std::sin(a)) / 512 - 1,
                          (cy + lx * std::sin(a) + ly * std::cos(a)) / 307 - 1,
                          {o, o, o, o},
                          static_cast<float>(k & 1),
                          static_cast<float>(k >> 1)});
    }
    for (int k : {0, 1, 2, 2, 1, 3}) indices.push_back(static_cast<uint16_t>(i * 4 + k));
  }
  GLuint texture = 0, buffers[2] = {};
  const std::vector<uint8_t> white(32 * 32 * 4, 255);
  gl.GenTextures(1, &texture);
  gl.BindTexture(GL_TEXTURE_2D, texture);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
  gl.GenBuffers(2, buffers);
  gl.BindBuffer(GL_ARRAY_BUFFER, buffers[0]);
  gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)), nullptr,
                GL_DYNAMIC_DRAW);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
  gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), nullptr,
                GL_DYNAMIC_DRAW);
  gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V), nullptr);
  gl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V),
                         reinterpret_cast<const void*>(offsetof(V, rgba)));
  gl.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V),
                         reinterpret_cast<const void*>(offsetof(V, u)));
  for (GLuint a : {0u, 1u, 2u}) gl.EnableVertexAttribArray(a);
  gl.Enable(GL_BLEND);
  gl.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  countAllocations(state, [&] {
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size() * sizeof(V)),
                     vertices.data());
    gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indices.size() * 2),
                     indices.data());
    gl.Clear(GL_COLOR_BUFFER_BIT);
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, nullptr);
  });
  gl.DeleteBuffers(2, buffers);
  gl.DeleteTextures(1, &texture);
  gl.DeleteProgram(program);
}
BENCHMARK(BM_AllocationsPlainGl)->Arg(1)->Arg(kSprites)->Unit(benchmark::kMillisecond);

// The real game, left alone once it has settled (no touch for kSettleSeconds, and what was
// made ahead landed): the home screen with the server's answer and its popup, and every step
// of the course, each begun with the start step and its curtain past; then kCountedFrames
// frames. A steady frame is one where nothing starts or ends: it makes no object (node,
// action, listener, texture) and no sound plays or ends in it. A frame that starts something
// new (Game D sends a bomb every few seconds) allocates for it.
// Counters: allocations per steady frame (the row; for the course the worst step's), steady
// frames among the counted ones, and allocations per frame that made something. Null renderer
// (the engine and the game alone), or the GL renderer offscreen (with the driver).
constexpr double kSettleSeconds = 3;
constexpr int kCountedFrames = 120;

struct GameFrames {
  unsigned long steady = 0, steadyAllocations = 0;
  unsigned long making = 0, makingAllocations = 0;
  double perSteadyFrame() const {
    return steady ? static_cast<double>(steadyAllocations) / static_cast<double>(steady) : 0;
  }
};

GameFrames countGameFrames(testing::Harness& h) {
  h.advance(kSettleSeconds);
  // Work made ahead (pictures, skeletons, faces, glyphs) has landed: a device's workers have
  // real time for it.
  for (int i = 0;
       i < 600 && (TextureCache::getInstance().preloadsPending() > 0 ||
                   SkeletonAnimation::preloadsUnderWay() > 0 || Font::aheadUnderWay() > 0);
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    h.step();
  }
  bool sounds = false;
  const ObserverToken listening =
      Audio::getInstance().addObserver([&](const AudioEvent&) { sounds = true; });
  GameFrames f;
  for (int i = 0; i < kCountedFrames; ++i) {
    const uint64_t made = Ref::madeCount();
    sounds = false;
    const Counted c = counted([&] { h.step(); });
    if (Ref::madeCount() == made && !sounds) {
      ++f.steady;
      f.steadyAllocations += c.ours;
    } else {
      ++f.making;
      f.makingAllocations += c.ours;
    }
  }
  Audio::getInstance().removeObserver(listening);
  return f;
}

void report(benchmark::State& state, const GameFrames& f, double worstSteady) {
  state.counters["allocs_per_frame"] = worstSteady;
  state.counters["steady_frames"] = static_cast<double>(f.steady);
  state.counters["making_frames"] = static_cast<double>(f.making);
  state.counters["allocs_per_making_frame"] =
      f.making ? static_cast<double>(f.makingAllocations) / static_cast<double>(f.making) : 0;
}

void homeScreen(benchmark::State& state, bool gl) {
  std::unique_ptr<OffscreenContext> c = gl ? currentOffscreen(state) : nullptr;
  if (gl && !c) return;
  setLogToStderr(false);
  GameFrames f;
  for (auto _ : state) {
    gametest::MenuFixture menu;
    if (c) menu.h.director().setRenderer(&c->renderer());
    if (!menu.start()) state.SkipWithError("no home screen");
    f = countGameFrames(menu.h);
    menu.h.director().setRenderer(nullptr);
  }
  setLogToStderr(true);
  report(state, f, f.perSteadyFrame());
}

void BM_AllocationsHome(benchmark::State& state) {
  homeScreen(state, false);
}
BENCHMARK(BM_AllocationsHome)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AllocationsHomeGl(benchmark::State& state) {
  homeScreen(state, true);
}
BENCHMARK(BM_AllocationsHomeGl)->Iterations(1)->Unit(benchmark::kMillisecond);

void courseSteps(benchmark::State& state, bool gl) {
  std::unique_ptr<OffscreenContext> c = gl ? currentOffscreen(state) : nullptr;
  if (gl && !c) return;
  setLogToStderr(false);
  GameFrames all;
  double worst = 0;
  for (auto _ : state) {
    for (int step = 0; step < GameKorean::kStepCount; ++step) {
      gametest::CourseScene course;
      if (c) course.h.director().setRenderer(&c->renderer());
      GameKorean::setStartStep(step);
      bool built = false;
      GameKorean::setStepObserver([&](int, const char*) { built = true; });
      course.h.run(GameKorean::createScene());
      desktop::Autoplayer autoplay;
      autoplay.start(0, 1);
      while (!built && course.h.time() < 60) {
        autoplay.beforeFrame(course.h.time());
        course.h.step();
      }
      GameKorean::setStepObserver(nullptr);
      if (!built) {
        state.SkipWithError("a step was not built");
        break;
      }
      course.h.advance(2.5);  // the curtain
      const GameFrames f = countGameFrames(course.h);
      state.counters["step_" + std::to_string(step)] = f.perSteadyFrame();
      worst = std::max(worst, f.perSteadyFrame());
      all.steady += f.steady;
      all.steadyAllocations += f.steadyAllocations;
      all.making += f.making;
      all.makingAllocations += f.makingAllocations;
      course.h.director().setRenderer(nullptr);
    }
    GameKorean::setStartStep(0);
  }
  setLogToStderr(true);
  report(state, all, worst);
}

void BM_AllocationsCourse(benchmark::State& state) {
  courseSteps(state, false);
}
BENCHMARK(BM_AllocationsCourse)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AllocationsCourseGl(benchmark::State& state) {
  courseSteps(state, true);
}
BENCHMARK(BM_AllocationsCourseGl)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
