#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"
#include "engine/audio/sdl_mixer/SdlMixerAudioBackend.h"
#include "engine/audio/virtual/VirtualAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/base/SharedLibrary.h"
#include "tests/LogCapture.h"

namespace {

using engine::Audio;
using engine::SoundState;
using namespace std::chrono_literals;

// The real mixer on SDL's dummy device, which consumes sound at the pace of a real one.
class SdlMixerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::FileUtils::getInstance().setSearchRoot(HANGUL_SOURCE_DIR "/tests/fixtures/audio");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto device = engine::SdlMixerAudioBackend::open(error);
    ASSERT_TRUE(device) << error;
    backend = device.get();
    Audio::getInstance().setBackend(std::move(device));
  }
  void TearDown() override { Audio::getInstance().setBackend(nullptr); }

  // Steps frames in real time until `done` holds or `limit` has passed.
  template <typename Pred>
  bool stepUntil(Pred done, std::chrono::milliseconds limit = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(5ms);
      Audio::getInstance().update(0.005f);
    }
    return done();
  }

  engine::SdlMixerAudioBackend* backend = nullptr;
};

TEST_F(SdlMixerAudioTest, SoundsEndOnTheDeviceAndStoppedOnesNeverCallBack) {
  int ended = 0;
  int stoppedCalls = 0;
  const int stopped = Audio::player().play("tone_1250ms.mp3");
  ASSERT_GE(stopped, 0);
  Audio::player().setFinishCallback(stopped, [&](int, const std::string&) { ++stoppedCalls; });
  const int looped = Audio::effects().play("tone_750ms.ogg", true, 1.0f, -0.5f, 0.5f);
  ASSERT_GE(looped, 0);
  const int id = Audio::player().play("tone_250ms.wav");
  ASSERT_GE(id, 0);
  Audio::player().setFinishCallback(id, [&](int, const std::string&) { ++ended; });
  Audio::player().stop(stopped);
  ASSERT_TRUE(stepUntil([&] { return ended == 1; }));
  EXPECT_EQ(stoppedCalls, 0);
  EXPECT_EQ(Audio::effects().getState(looped), SoundState::Playing);
  EXPECT_EQ(backend->cachedCount(), 3u);

  // The same file again comes from the cache, on a channel the ended sound left free.
  const int again = Audio::player().play("tone_250ms.wav");
  Audio::player().setFinishCallback(again, [&](int, const std::string&) { ++ended; });
  EXPECT_EQ(backend->cachedCount(), 3u);
  ASSERT_TRUE(stepUntil([&] { return ended == 2; }));
}

TEST_F(SdlMixerAudioTest, HigherPitchPlaysFaster) {
  const int slow = Audio::player().play("tone_1250ms.mp3");
  const int fast = Audio::effects().play("tone_1250ms.mp3", false, 4.0f);
  ASSERT_GE(fast, 0);
  EXPECT_EQ(backend->cachedCount(), 2u);  // the file and its copy at 4x
  ASSERT_TRUE(stepUntil([&] { return Audio::effects().getState(fast) == SoundState::None; }));
  EXPECT_EQ(Audio::player().getState(slow), SoundState::Playing);
  Audio::effects().stop(Audio::effects().play("tone_1250ms.mp3", false, 4.0f));
  EXPECT_EQ(backend->cachedCount(), 2u);
}

TEST_F(SdlMixerAudioTest, PausedSoundDoesNotEnd) {
  int ended = 0;
  const int id = Audio::player().play("tone_250ms.wav");
  Audio::player().setFinishCallback(id, [&](int, const std::string&) { ++ended; });
  Audio::player().pauseAll();
  EXPECT_FALSE(stepUntil([&] { return ended > 0; }, 500ms));
  Audio::player().resumeAll();
  EXPECT_TRUE(stepUntil([&] { return ended > 0; }));
}

TEST_F(SdlMixerAudioTest, ManySoundsAtOnceAndUnplayableFiles) {
  for (int i = 0; i < 40; ++i) EXPECT_GE(Audio::effects().play("tone_750ms.ogg"), 0) << i;
  EXPECT_EQ(Audio::effects().activeCount(), 40u);

  engine::setLogToStderr(false);
  EXPECT_EQ(Audio::player().play("missing.mp3"), -1);
  EXPECT_EQ(Audio::player().play("not_audio.mp3"), -1);
  EXPECT_FALSE(Audio::music().play("missing.mp3"));
  engine::setLogToStderr(true);
}

TEST_F(SdlMixerAudioTest, MusicStopKeepsItLoaded) {
  auto& music = Audio::music();
  ASSERT_TRUE(music.play("tone_750ms.ogg", true));
  EXPECT_TRUE(music.isPlaying());
  music.pause();
  EXPECT_FALSE(music.isPlaying());
  EXPECT_FALSE(stepUntil([&] { return music.isPlaying(); }, 100ms));
  music.resume();
  EXPECT_TRUE(music.isPlaying());
  music.stop();
  EXPECT_FALSE(music.isPlaying());
  ASSERT_TRUE(music.play(music.getFile(), false));
  EXPECT_TRUE(music.isPlaying());
  EXPECT_TRUE(stepUntil([&] { return !music.isPlaying(); }));  // ends by itself
}

}  // namespace

namespace {

// Sounds kept in time by the virtual backend before the device opened go on there from where
// they are: the tail of one that was near its end, nothing of one that was over.
TEST_F(SdlMixerAudioTest, SoundsHandedOverGoOnFromWhereTheyWere) {
  Audio::getInstance().setBackend(std::make_unique<engine::VirtualAudioBackend>());
  int ended = 0;
  const int late = Audio::player().play("tone_1250ms.mp3");
  ASSERT_GE(late, 0);
  Audio::player().setFinishCallback(late, [&](int, const std::string&) { ++ended; });
  const int looped = Audio::effects().play("tone_250ms.wav", true);
  for (int i = 0; i < 60; ++i) Audio::getInstance().update(1.0f / 60);  // 1 s of game time

  std::string error;
  auto device = engine::SdlMixerAudioBackend::open(error);
  ASSERT_TRUE(device) << error;
  backend = device.get();
  Audio::getInstance().switchBackend(std::move(device));
  EXPECT_EQ(Audio::getInstance().getBackend(), backend);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(stepUntil([&] { return ended == 1; }));
  // The last quarter second, not the whole 1.25 s again.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
  EXPECT_EQ(Audio::effects().getState(looped), SoundState::Playing);

  // Begun past its end: over at the next update.
  engine::VoiceParams past;
  past.startAt = 5.0;
  ASSERT_TRUE(backend->startVoice(9999, "tone_250ms.wav", past, error)) << error;
  std::vector<int> over;
  backend->update(0.0f, over);
  EXPECT_EQ(over, std::vector<int>{9999});
}

// ALSA, which SDL loads for the device, has a dozen lines to say when there is no such card; they
// go to the engine's log, not to standard error. In a process of its own: SDL's audio stays up
// once started.
// Sounds a host serves, as a phone's packaged assets: nowhere on the file system by their names.
class PackagedSounds : public engine::FolderReader {
 public:
  PackagedSounds() : FolderReader(HANGUL_SOURCE_DIR "/tests/fixtures/audio") {}
  std::string locate(const std::string& name) const override { return name; }
};

TEST_F(SdlMixerAudioTest, SoundsAndMusicAreReadThroughTheAssetReader) {
  engine::FileUtils::getInstance().setAssetReader(std::make_shared<PackagedSounds>());
  int ended = 0;
  const int id = Audio::player().play("tone_250ms.wav");
  ASSERT_GE(id, 0);
  Audio::player().setFinishCallback(id, [&](int, const std::string&) { ++ended; });
  ASSERT_TRUE(Audio::music().play("tone_750ms.ogg", false));
  EXPECT_TRUE(stepUntil([&] { return ended == 1; }));
  EXPECT_TRUE(stepUntil([] { return !Audio::music().isPlaying(); })) << "the music played out";
  double seconds = 0;
  std::string error;
  EXPECT_TRUE(engine::decodedDuration("tone_1250ms.mp3", seconds, error)) << error;
  EXPECT_NEAR(seconds, 1.25, 0.05);
}

TEST(SdlMixerAudioDevice, WhatALSASaysOnTheWayGoesToTheLog) {
  if (!engine::SharedLibrary("libasound.so.2").error().empty()) GTEST_SKIP() << "no ALSA here";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("SDL_AUDIODRIVER", "alsa", 1);
        setenv("ALSA_CARD", "no-such-card", 1);
        const LogCapture log;
        StderrCapture terminal;
        std::string error;
        const bool opened = engine::SdlMixerAudioBackend::open(error) != nullptr;
        const bool onTerminal = terminal.text().find("ALSA") != std::string::npos;
        const bool logged = log.count({"ALSA lib", "no-such-card"}) > 0;
        std::_Exit(opened ? 4 : (onTerminal ? 1 : 0) | (logged ? 0 : 2));
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
