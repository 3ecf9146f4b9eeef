// What a steady frame costs the engine: 10,000 sprites moving by repeated actions against the
// same sprites standing still (both through the null renderer, so no driver hides the engine),
// and the heap allocations of a steady frame, null and GL renderer, counted by a malloc that
// counts every call in the process (the driver's threads included).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "engine/action/ActionInterval.h"
#include "engine/asset/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/setup/OffscreenContext.h"
#include "engine/testing/Harness.h"

namespace {
std::atomic<unsigned long> allocations{0};
std::atomic<unsigned long> mainThreadAllocations{0};
thread_local bool mainThread = false;
void counted() {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (mainThread) mainThreadAllocations.fetch_add(1, std::memory_order_relaxed);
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

// Sprites in layers of 100, turned and faded; each moves and turns forever when `moving`.
Scene* spriteScene(bool moving) {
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
    if (moving) s->runAction(RepeatForever::create(MoveBy::create(1.0f, Vec2(5, 0))));
    layer->addChild(s);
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

// Allocations per steady frame of a moving scene: frames are stepped a while first, so
// buffers have grown to what the scene needs.
void countAllocations(benchmark::State& state, Director& director) {
  for (int i = 0; i < 10; ++i) director.mainLoopStep(kDt);
  unsigned long all = 0, ours = 0, frames = 0;
  mainThread = true;
  for (auto _ : state) {
    const unsigned long before = allocations.load(), oursBefore = mainThreadAllocations.load();
    director.mainLoopStep(kDt);
    all += allocations.load() - before;
    ours += mainThreadAllocations.load() - oursBefore;
    ++frames;
  }
  mainThread = false;
  const double n = frames ? static_cast<double>(frames) : 1;
  // The driver's rasteriser threads allocate on their own; the main thread is what our calls
  // make (our code and the driver entry points we call).
  state.counters["allocs_per_frame"] = static_cast<double>(ours) / n;
  state.counters["allocs_all_threads"] = static_cast<double>(all) / n;
}

void BM_AllocationsNull(benchmark::State& state) {
  testing::Harness h;
  h.renderer().setRecording(false);
  h.run(spriteScene(true));
  countAllocations(state, h.director());
}
BENCHMARK(BM_AllocationsNull)->Unit(benchmark::kMillisecond);

void BM_AllocationsGl(benchmark::State& state) {
  std::unique_ptr<OffscreenContext> c = OffscreenContext::create();
  if (!c) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  c->makeCurrent();
  Director* director = Director::getInstance();
  director->purge();
  director->setRenderer(&c->renderer());
  director->runWithScene(spriteScene(true));
  countAllocations(state, *director);
  director->purge();
  director->setRenderer(nullptr);
}
BENCHMARK(BM_AllocationsGl)->Unit(benchmark::kMillisecond);

}  // namespace
