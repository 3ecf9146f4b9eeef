#include "engine/setup/AudioDeviceOpener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"
#include "engine/audio/virtual/VirtualAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/schedule/Scheduler.h"
#include "engine/testing/Harness.h"

namespace {

using engine::Audio;
using engine::SoundState;
using namespace std::chrono_literals;

constexpr double kFrame = 1.0 / 60;

// A device that keeps time like the virtual backend and cannot play one file.
class FakeDevice : public engine::VirtualAudioBackend {
 public:
  const char* name() const override { return "fake-device"; }
  bool startVoice(int id, const std::string& file, const engine::VoiceParams& params,
                  std::string& error) override {
    if (file == "tone_750ms.ogg") {
      error = "cannot play this one";
      return false;
    }
    return VirtualAudioBackend::startVoice(id, file, params, error);
  }
};

// The device opens on the opener's worker when the test lets it; the opener's main-thread
// function goes through the Director's queue, run by the next harness frame.
class AudioDeviceOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::FileUtils::getInstance().setSearchRoot(HANGUL_SOURCE_DIR "/tests/fixtures/audio");
    harness.run(engine::Scene::create());
    virtualAudio = &engine::useVirtualAudio();
    logId = engine::addLogObserver([this](const std::string& line) { logs.push_back(line); });
  }
  void TearDown() override { engine::removeLogObserver(logId); }

  enum class Opens { Yes, No, Throws };
  // An opener whose device (or failure) comes once release() is called.
  std::unique_ptr<engine::AudioDeviceOpener> opener(Opens opens = Opens::Yes) {
    auto post = engine::Director::getInstance()->getScheduler()->mainThreadPoster();
    return std::make_unique<engine::AudioDeviceOpener>(
        [this, opens](std::string& error) -> std::unique_ptr<engine::AudioBackend> {
          std::unique_lock<std::mutex> lock(mutex);
          released.wait(lock, [this] { return open; });
          if (opens == Opens::Throws) throw std::runtime_error("the driver threw");
          if (opens == Opens::No) {
            error = "no device here";
            return nullptr;
          }
          auto made = std::make_unique<FakeDevice>();
          device = made.get();
          return made;
        },
        [this, post](std::function<void()> f) {
          post(std::move(f));
          ++posted;
        });
  }
  // Lets the device open and runs the frame that takes its answer.
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    released.notify_all();
    for (int i = 0; i < 2000 && posted == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(posted, 1);
    harness.step();
  }
  // Plays `file` and notes the game time its end callback runs at.
  int play(const std::string& file, bool loop = false) {
    const int id = Audio::player().play(file, loop);
    Audio::player().setFinishCallback(
        id, [this](int ended, const std::string&) { endedAt[ended] = harness.time(); });
    return id;
  }

  engine::testing::Harness harness;
  engine::VirtualAudioBackend* virtualAudio = nullptr;
  FakeDevice* device = nullptr;
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  std::atomic<int> posted{0};
  std::map<int, double> endedAt;
  std::vector<std::string> logs;
  engine::ObserverToken logId;
};

TEST_F(AudioDeviceOpenerTest, SoundsStartedBeforeTheDeviceIsOpenGoOnThereWithTheirCallbacks) {
  auto opening = opener();
  const double start = harness.time();
  const int long1 = play("tone_1250ms.mp3");
  const int looped = play("tone_500ms.mp3", true);
  const int paused = play("tone_1250ms.mp3");
  Audio::player().pause(paused);
  const int stopped = play("tone_250ms.wav");
  Audio::player().stop(stopped);
  const int refused = play("tone_750ms.ogg");
  Audio::music().play("tone_500ms.mp3", true);
  harness.advance(0.5);
  EXPECT_EQ(Audio::getInstance().getBackend(), virtualAudio);  // the window did not wait

  release();
  ASSERT_TRUE(opening->deviceInUse());
  ASSERT_EQ(Audio::getInstance().getBackend(), device);
  // Where the virtual backend had them, give or take the frame of the switch.
  EXPECT_NEAR(device->position(long1), harness.time() - start, 2 * kFrame);
  EXPECT_GE(device->position(looped), 0.0);
  EXPECT_NEAR(device->position(paused), 0.0, 1e-9);
  EXPECT_LT(device->position(stopped), 0.0);
  EXPECT_TRUE(Audio::music().isPlaying());
  // The one it cannot play ends at once, with its callback.
  harness.step();
  ASSERT_TRUE(endedAt.count(refused));
  EXPECT_LT(endedAt[refused], 0.75 - 0.1);
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) {
    return l.find("tone_750ms.ogg cannot go on on fake-device") != std::string::npos;
  }));

  harness.advance(1.0);
  ASSERT_TRUE(endedAt.count(long1));
  EXPECT_NEAR(endedAt[long1] - start, 1.25, 2 * kFrame);
  EXPECT_EQ(Audio::player().getState(paused), SoundState::Paused);
  EXPECT_EQ(Audio::player().getState(looped), SoundState::Playing);
  const double resumedAt = harness.time();
  Audio::player().resume(paused);
  harness.advance(1.5);
  ASSERT_TRUE(endedAt.count(paused));
  EXPECT_NEAR(endedAt[paused] - resumedAt, 1.25, 2 * kFrame);
  EXPECT_FALSE(endedAt.count(stopped));
  EXPECT_FALSE(endedAt.count(looped));
}

// A device that fails, or whose opening throws on the worker, leaves the virtual backend.
TEST_F(AudioDeviceOpenerTest, ADeviceThatDoesNotOpenLeavesTheVirtualBackend) {
  struct Case {
    Opens opens;
    const char* says;
  } cases[] = {{Opens::No, "audio: no sound device (no device here)"},
               {Opens::Throws, "audio: no sound device (the driver threw)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    open = false;
    posted = 0;
    logs.clear();
    auto opening = opener(c.opens);
    const double start = harness.time();
    const int id = play("tone_1250ms.mp3");
    harness.advance(0.5);
    release();
    EXPECT_FALSE(opening->deviceInUse());
    EXPECT_EQ(Audio::getInstance().getBackend(), virtualAudio);
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [&c](const std::string& l) {
      return l.find(c.says) != std::string::npos;
    }));
    harness.advance(1.0);
    ASSERT_TRUE(endedAt.count(id));
    EXPECT_NEAR(endedAt[id] - start, 1.25, 2 * kFrame);
  }
}

// The program ends before the device answered: the opener waits for it and closes it.
TEST_F(AudioDeviceOpenerTest, AnOpenerGoneBeforeItsAnswerHandsNothingOver) {
  auto opening = opener();
  {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
  }
  released.notify_all();
  opening.reset();
  harness.step();
  EXPECT_EQ(Audio::getInstance().getBackend(), virtualAudio);
}

}  // namespace
