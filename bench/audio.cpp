// The cost on the main thread of playing a short effect: the first play of a file decodes it,
// later plays come from the cache. On the real mixer (SDL's dummy device when there is no
// sound card) and on the virtual backend.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"
#include "engine/audio/sdl_mixer/SdlMixerAudioBackend.h"
#include "engine/audio/virtual/VirtualAudioBackend.h"

namespace {

using engine::Audio;

const char* const kClick = "tone_500ms.mp3";

void useFixtures() {
  engine::FileUtils::getInstance().setSearchRoot(HANGUL_SOURCE_DIR "/tests/fixtures/audio");
}

bool openMixer(benchmark::State& state) {
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string error;
  auto device = engine::SdlMixerAudioBackend::open(error);
  if (!device) {
    state.SkipWithError(("no mixer: " + error).c_str());
    return false;
  }
  Audio::getInstance().setBackend(std::move(device));
  return true;
}

// A fresh mixer each time, so every play decodes the file.
void BM_MixerFirstPlay(benchmark::State& state) {
  useFixtures();
  for (auto _ : state) {
    state.PauseTiming();
    if (!openMixer(state)) break;
    state.ResumeTiming();
    benchmark::DoNotOptimize(Audio::effects().play(kClick));
    state.PauseTiming();
    Audio::getInstance().setBackend(nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MixerFirstPlay)->Unit(benchmark::kMicrosecond)->Iterations(20);

// Play and stop a cached effect: what every button click costs.
void BM_MixerCachedPlay(benchmark::State& state) {
  useFixtures();
  if (!openMixer(state)) return;
  Audio::effects().stop(Audio::effects().play(kClick));  // decoded here, outside the timing
  for (auto _ : state) {
    const int id = Audio::effects().play(kClick);
    benchmark::DoNotOptimize(id);
    Audio::effects().stop(id);
  }
  Audio::getInstance().setBackend(nullptr);
}
BENCHMARK(BM_MixerCachedPlay)->Unit(benchmark::kMicrosecond);

void BM_VirtualFirstPlay(benchmark::State& state) {
  useFixtures();
  for (auto _ : state) {
    state.PauseTiming();
    engine::useVirtualAudio();
    state.ResumeTiming();
    benchmark::DoNotOptimize(Audio::effects().play(kClick));
  }
  Audio::getInstance().setBackend(nullptr);
}
BENCHMARK(BM_VirtualFirstPlay)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_VirtualCachedPlay(benchmark::State& state) {
  useFixtures();
  engine::useVirtualAudio();
  Audio::effects().stop(Audio::effects().play(kClick));
  for (auto _ : state) {
    const int id = Audio::effects().play(kClick);
    benchmark::DoNotOptimize(id);
    Audio::effects().stop(id);
  }
  Audio::getInstance().setBackend(nullptr);
}
BENCHMARK(BM_VirtualCachedPlay)->Unit(benchmark::kMicrosecond);

}  // namespace
