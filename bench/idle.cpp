// A static screen in a window (SDL's offscreen video driver when no display is set): the share
// of a core the process uses, its GL rasteriser threads included, over a second of frames
// paced to the wall clock, with unchanged frames left undrawn and, as a baseline in the same
// run, with every frame drawn.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "engine/asset/Texture.h"
#include "engine/platform/Application.h"
#include "engine/platform/sdl/WindowLoop.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/setup/Backends.h"

namespace {

using namespace engine;

double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// A full-screen background and a few hundred pictures that never move.
class StillApp : public Application {
 public:
  bool applicationDidFinishLaunching() override {
    Director* director = Director::getInstance();
    director->setAnimationInterval(1.0 / 60);
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(40, 90, 160, 255)));
    Image image;
    image.width = image.height = 64;
    image.pixels.assign(64 * 64 * 4, 200);
    Texture* texture = Texture::create(std::move(image), "bench-idle");
    for (int i = 0; i < 300; ++i) {
      Sprite* s = Sprite::createWithTexture(texture);
      s->setPosition(static_cast<float>((i * 37) % 1024), static_cast<float>((i * 53) % 614));
      s->setRotation(static_cast<float>(i % 90));
      scene->addChild(s);
    }
    director->runWithScene(scene);
    return true;
  }
};

void stillScreen(benchmark::State& state, bool skipUnchanged) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  StillApp app;
  WindowLoop loop(app, createGlRenderer);
  if (!loop.launch()) {
    state.SkipWithError("no window");
    return;
  }
  loop.renderer()->setSkipUnchangedFrames(skipUnchanged);
  for (int i = 0; i < 10; ++i) loop.step();  // the first frames draw and upload
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = processCpuSeconds();
    for (int i = 0; i < 60; ++i) loop.step();
    cpu += processCpuSeconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["core_share"] = wall > 0 ? cpu / wall : 0;
  Director::getInstance()->purge();
}

void BM_StillScreenIdle(benchmark::State& state) {
  stillScreen(state, true);
}
BENCHMARK(BM_StillScreenIdle)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StillScreenEveryFrameDrawn(benchmark::State& state) {
  stillScreen(state, false);
}
BENCHMARK(BM_StillScreenEveryFrameDrawn)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
