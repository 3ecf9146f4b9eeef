/*
 * Checks playing, pausing, stopping, looping and logging on an audio backend that needs no device
 * and moves on by the deltas passed to update. The fixture installs that backend, collects audio
 * events and log lines through two observers, and counts its own clock in step with the frames it
 * feeds. Tests start sounds, advance frames and compare states, positions or callback times with
 * the known lengths of the fixture sounds. Audio is a singleton, so each test ends by removing the
 * observers and resetting it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"
#include "engine/audio/virtual/VirtualAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/testing/Harness.h"

namespace {

using engine::Audio;
using engine::AudioEvent;
using engine::AudioOp;
using engine::AudioPlayerKind;
using engine::SoundState;

// Serves as both the step and the tolerance: an end is only noticed at an update, so a sound may
// finish up to one frame late.
constexpr float kFrame = 1.0f / 60.0f;

// The virtual backend on the fixture sounds, driven frame by frame as the Director does.
class VirtualAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::FileUtils::getInstance().setSearchRoot(HANGUL_SOURCE_DIR "/tests/fixtures/audio");
    backend = &engine::useVirtualAudio();
    audioId =
        Audio::getInstance().addObserver([this](const AudioEvent& e) { events.push_back(e); });
    logId = engine::addLogObserver([this](const std::string& line) { logs.push_back(line); });
  }
  void TearDown() override {
    // Both observers capture this fixture, so they must be gone before it is destroyed. Removing
    // them before the reset also keeps whatever the reset reports out of the recorded lists.
    engine::removeLogObserver(logId);
    Audio::getInstance().removeObserver(audioId);
    Audio::getInstance().reset();
  }

  // Steps frames until `seconds` of game time have passed.
  void advance(double seconds) {
    // The small margin keeps rounding in the summed time from costing an extra frame, so
    // advance(kFrame) is one update and advance(0.25) is 15. Only whole frames are run, so the
    // clock can end up to a frame past the requested time.
    const double end = time + seconds - 1e-9;
    while (time < end) {
      // The clock moves before the update, so a callback run inside it reads the time at the end
      // of that frame.
      time += kFrame;
      Audio::getInstance().update(kFrame);
    }
  }

  // Plays `file` on the id-based player and returns the game time its callback ran at, or -1
  // when it did not run within `limit` seconds.
  double finishTime(int id, double limit = 10.0) {
    // The sound must already be playing under this id; only its callback is set here. Game time
    // starts at zero and only grows, so a negative value can stand for "not called yet".
    double at = -1.0;
    Audio::player().setFinishCallback(id, [&](int, const std::string&) { at = time; });
    const double end = time + limit;
    while (at < 0 && time < end) advance(kFrame);
    return at;
  }

  // Not owned here. It points to the backend installed in SetUp, so a test that replaces that
  // backend must not use it afterwards.
  engine::VirtualAudioBackend* backend = nullptr;
  std::vector<AudioEvent> events;
  std::vector<std::string> logs;
  engine::ObserverToken logId;
  engine::ObserverToken audioId;
  // Sum of the deltas fed by advance() since SetUp, not wall time.
  double time = 0.0;
};

TEST_F(VirtualAudioTest, SoundFinishesWithinOneFrameOfItsDecodedLength) {
  const struct {
    const char* file;
    double seconds;
  } cases[] = {
      {"tone_500ms.mp3", 0.5},
      {"tone_1250ms.mp3", 1.25},
      {"tone_750ms.ogg", 0.75},
      {"tone_250ms.wav", 0.25},
  };
  for (const auto& c : cases) {
    // The clock runs on from row to row, so each length is measured from its own start.
    const double start = time;
    const int id = Audio::player().play(c.file);
    ASSERT_GE(id, 0) << c.file;
    EXPECT_EQ(Audio::player().getState(id), SoundState::Playing);
    const double took = finishTime(id) - start;
    // Never early, and at most one frame late. The extra 1e-4 absorbs rounding from adding up
    // float deltas: 1.25 s is about 75 frames, and a 76th is still accepted.
    EXPECT_GE(took, c.seconds - 1e-4) << c.file;
    EXPECT_LE(took, c.seconds + kFrame + 1e-4) << c.file;
    EXPECT_EQ(Audio::player().getState(id), SoundState::None) << c.file;
    ASSERT_FALSE(events.empty());
    // By now the id has no state any more, but the end event still carries it along with the file.
    EXPECT_EQ(events.back().op, AudioOp::End);
    EXPECT_EQ(events.back().id, id);
    EXPECT_EQ(events.back().file, std::string(c.file));
  }
}

TEST_F(VirtualAudioTest, PausingHoldsThePosition) {
  // Paused one at a time or all together, 2 s of pause delay the end by 2 s.
  const struct {
    const char* how;
    // Plain function pointers are enough because the lambdas capture nothing. The "all" row
    // ignores the id, which works since no other sound is playing.
    void (*pause)(int id);
    void (*resume)(int id);
  } cases[] = {
      {"by id", [](int id) { Audio::player().pause(id); },
       [](int id) { Audio::player().resume(id); }},
      {"all", [](int) { Audio::player().pauseAll(); }, [](int) { Audio::player().resumeAll(); }},
  };
  for (const auto& c : cases) {
    const double start = time;
    const int id = Audio::player().play("tone_500ms.mp3");
    // Half of the 0.5 s sound plays, then 2 s pass while it is paused, and the remaining 0.25 s
    // plays after the resume: 2.5 s in all from the start.
    advance(0.25);
    c.pause(id);
    EXPECT_EQ(Audio::player().getState(id), SoundState::Paused) << c.how;
    advance(2.0);
    // The position must stand still while updates go on arriving.
    EXPECT_NEAR(backend->position(id), 0.25, 1e-4) << c.how;
    c.resume(id);
    const double took = finishTime(id) - start;
    EXPECT_GE(took, 2.5 - 1e-4) << c.how;
    EXPECT_LE(took, 2.5 + kFrame + 1e-4) << c.how;
  }
}

TEST_F(VirtualAudioTest, StoppedSoundNeverCallsBack) {
  int calls = 0;
  auto count = [&](int, const std::string&) { ++calls; };

  const int stopped = Audio::player().play("tone_500ms.mp3");
  Audio::player().setFinishCallback(stopped, count);
  advance(0.25);
  Audio::player().stop(stopped);
  const int all = Audio::player().play("tone_250ms.wav");
  Audio::player().setFinishCallback(all, count);
  // Stopped before any frame has passed, so stopping must also drop the callback of a sound that
  // has not advanced at all.
  Audio::player().stopAll();
  advance(2.0);
  EXPECT_EQ(calls, 0);

  // Two sounds end in the same frame; the first one's callback stops the second.
  const int first = Audio::player().play("tone_500ms.mp3");
  const int second = Audio::player().play("tone_500ms.mp3");
  // Both sounds are due in the same update, so the backend may already count the second as over
  // when this runs. The stop must still win: the second gets neither its callback nor an End
  // event.
  Audio::player().setFinishCallback(first, [&](int, const std::string&) {
    ++calls;
    Audio::player().stop(second);
  });
  Audio::player().setFinishCallback(second, count);
  advance(1.0);
  // The one call is the first sound's own; the sounds stopped earlier added none.
  EXPECT_EQ(calls, 1);
  for (const auto& e : events) {
    if (e.op == AudioOp::End) {
      EXPECT_NE(e.id, second);
    }
  }
}

TEST_F(VirtualAudioTest, LoopNeverFinishes) {
  int calls = 0;
  const int id = Audio::player().play("tone_250ms.wav", true);
  Audio::player().setFinishCallback(id, [&](int, const std::string&) { ++calls; });
  const int effect = Audio::effects().play("tone_250ms.wav", true);
  // 30 s is 120 times the length of the file, so an end missed at a single wrap would not hide
  // here.
  advance(30.0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Audio::player().getState(id), SoundState::Playing);
  EXPECT_EQ(Audio::effects().getState(effect), SoundState::Playing);
  // The position wraps with the loop and stays within the file instead of growing with the time
  // played.
  EXPECT_LT(backend->position(id), 0.25);
}

TEST_F(VirtualAudioTest, UnplayableFileGivesMinusOneAndOneLogLine) {
  // Silences only the expected lines on stderr; the log observer still receives them, as the
  // counts below require.
  engine::setLogToStderr(false);
  for (const std::string file : {"missing.mp3", "not_audio.mp3", ""}) {
    // Cleared for each file, so the counts cover that file's tries alone.
    logs.clear();
    events.clear();
    // Every player tries, twice; the file is named once.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(Audio::player().play(file), -1) << file;
      EXPECT_EQ(Audio::effects().play(file), -1) << file;
      EXPECT_FALSE(Audio::music().play(file)) << file;
      EXPECT_FALSE(Audio::music().isPlaying());
    }
    // Six failed tries but one line: the failure is remembered per file across all three players,
    // not per player or per call.
    ASSERT_EQ(logs.size(), 1u) << file;
    for (const auto& line : logs) EXPECT_NE(line.find("play"), std::string::npos) << line;
    if (!file.empty()) {
      for (const auto& line : logs) EXPECT_NE(line.find(file), std::string::npos) << line;
    }
    // Two rounds of three players. Events are not reduced the way log lines are, so an observer
    // can still count the failed calls.
    ASSERT_EQ(events.size(), 6u) << "every try is an event";
    EXPECT_EQ(events[0].id, -1);
    EXPECT_EQ(events[1].id, -1);
  }
  // A sound that cannot play has no state: calls on -1 do nothing.
  Audio::player().setFinishCallback(-1, [](int, const std::string&) { FAIL(); });
  Audio::player().stop(-1);
  advance(1.0);
  engine::setLogToStderr(true);

  // Without a backend nothing plays, and it says so.
  Audio::getInstance().setBackend(nullptr);
  logs.clear();
  // This file plays in the other tests, so the line can only come from the missing backend.
  EXPECT_EQ(Audio::player().play("tone_500ms.mp3"), -1);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("tone_500ms.mp3"), std::string::npos);
}

TEST_F(VirtualAudioTest, ResumeAllResumesOnlyWhatPauseAllPaused) {
  using Play = int (*)(const char* file);
  // The two play functions take different arguments after the loop flag, so each row brings its
  // own way to start a sound, while pausing and resuming go through the common base. The sounds
  // loop, so none can end by itself.
  const struct {
    const char* name;
    engine::VoicePlayer* player;
    Play play;
  } cases[] = {
      {"audio", &Audio::player(), [](const char* f) { return Audio::player().play(f, true); }},
      {"effect", &Audio::effects(), [](const char* f) { return Audio::effects().play(f, true); }},
  };
  for (const auto& c : cases) {
    engine::VoicePlayer& p = *c.player;
    const int own = c.play("tone_1250ms.mp3");
    const int playing = c.play("tone_500ms.mp3");
    // Paused by id before pauseAll, so it is not among the sounds pauseAll paused and must stay
    // paused after resumeAll.
    p.pause(own);
    p.pauseAll();
    EXPECT_EQ(p.getState(playing), SoundState::Paused) << c.name;
    // Started while the others are held. pauseAll acts on the sounds present at the call and is
    // not a mode that later sounds inherit.
    const int later = c.play("tone_250ms.wav");
    p.resumeAll();
    p.resumeAll();  // the game resumes twice; the second finds nothing to do
    EXPECT_EQ(p.getState(playing), SoundState::Playing) << c.name;
    EXPECT_EQ(p.getState(own), SoundState::Paused) << c.name;
    EXPECT_EQ(p.getState(later), SoundState::Playing) << c.name;
    // Drops the sounds still playing or paused, so the next row starts with none.
    Audio::getInstance().reset();
  }
  // The two players are apart: pausing effects leaves the id-based player alone.
  const int voice = Audio::player().play("tone_500ms.mp3", true);
  const int effect = Audio::effects().play("tone_500ms.mp3", true);
  Audio::effects().pauseAll();
  Audio::effects().stopAll();
  EXPECT_EQ(Audio::player().getState(voice), SoundState::Playing);
  EXPECT_EQ(Audio::effects().getState(effect), SoundState::None);
}

TEST_F(VirtualAudioTest, EffectPitchAndVolumes) {
  // Twice the speed, half the time.
  const int fast = Audio::effects().play("tone_500ms.mp3", false, 2.0f, -0.5f, 0.5f);
  ASSERT_GE(fast, 0);
  EXPECT_FLOAT_EQ(Audio::effects().getVolume(fast), 0.5f);
  advance(0.25 + kFrame);
  EXPECT_EQ(Audio::effects().getState(fast), SoundState::None);

  // Here the third argument is the volume. It is held to the range 0 to 1 both at play and in
  // setVolume, so 3 becomes 1 and -1 becomes 0. The sound loops so that it keeps a state to ask
  // about.
  const int id = Audio::player().play("tone_500ms.mp3", true, 3.0f);
  EXPECT_FLOAT_EQ(Audio::player().getVolume(id), 1.0f);  // clamped
  Audio::player().setVolume(id, 0.25f);
  EXPECT_FLOAT_EQ(Audio::player().getVolume(id), 0.25f);
  Audio::player().setVolume(id, -1.0f);
  EXPECT_FLOAT_EQ(Audio::player().getVolume(id), 0.0f);
}

TEST_F(VirtualAudioTest, MusicPlaysOneAtATimeAndStopKeepsTheFile) {
  auto& music = Audio::music();
  ASSERT_TRUE(music.play("tone_500ms.mp3", false));
  EXPECT_TRUE(music.isPlaying());
  advance(0.5 + kFrame);
  EXPECT_FALSE(music.isPlaying());  // ended by itself

  ASSERT_TRUE(music.play("tone_250ms.wav", true));
  ASSERT_TRUE(music.play("tone_1250ms.mp3", true));  // replaces the first
  EXPECT_EQ(music.getFile(), "tone_1250ms.mp3");
  // Four times the length of the file, so only a loop can still be playing.
  advance(5.0);
  EXPECT_TRUE(music.isPlaying());
  music.pause();
  EXPECT_FALSE(music.isPlaying());
  music.resume();
  EXPECT_TRUE(music.isPlaying());
  music.setVolume(0.5f);
  // isPlaying() is false after a pause as well as after a stop. The difference is that only a
  // pause can be undone by resume, while a stop still leaves the file and volume readable.
  music.stop();
  EXPECT_FALSE(music.isPlaying());
  EXPECT_EQ(music.getFile(), "tone_1250ms.mp3");
  EXPECT_FLOAT_EQ(music.getVolume(), 0.5f);
  music.resume();  // a stopped music does not come back by resume
  EXPECT_FALSE(music.isPlaying());
}

TEST_F(VirtualAudioTest, ObserverSeesEveryCall) {
  const int id = Audio::player().play("tone_500ms.mp3", true, 0.5f);
  Audio::player().setVolume(id, 0.25f);
  Audio::player().pause(id);
  Audio::player().resume(id);
  Audio::player().pauseAll();
  Audio::player().resumeAll();
  Audio::player().stop(id);
  Audio::player().stopAll();
  const int fx = Audio::effects().play("tone_250ms.wav", false, 1.0f, 0.0f, 0.75f);
  Audio::effects().pauseAll();
  Audio::music().play("tone_1250ms.mp3", true);
  Audio::music().setVolume(1.0f);
  Audio::music().stop();

  // The absent id is -2 because -1 is a real value in events: a play that failed reports it.
  struct Want {
    AudioPlayerKind player;
    AudioOp op;
    const char* file;  // nullptr: no file
    int id;            // -2: no id
    float volume;      // < 0: no volume
  };
  // One row per call above, in call order. Calls on all sounds carry neither file nor id, and
  // music has a file but no id since it plays one at a time. A play without a given volume reports
  // 1.
  const Want want[] = {
      {AudioPlayerKind::Audio, AudioOp::Play, "tone_500ms.mp3", id, 0.5f},
      {AudioPlayerKind::Audio, AudioOp::Volume, "tone_500ms.mp3", id, 0.25f},
      {AudioPlayerKind::Audio, AudioOp::Pause, "tone_500ms.mp3", id, -1},
      {AudioPlayerKind::Audio, AudioOp::Resume, "tone_500ms.mp3", id, -1},
      {AudioPlayerKind::Audio, AudioOp::PauseAll, nullptr, -2, -1},
      {AudioPlayerKind::Audio, AudioOp::ResumeAll, nullptr, -2, -1},
      {AudioPlayerKind::Audio, AudioOp::Stop, "tone_500ms.mp3", id, -1},
      {AudioPlayerKind::Audio, AudioOp::StopAll, nullptr, -2, -1},
      {AudioPlayerKind::Effect, AudioOp::Play, "tone_250ms.wav", fx, 0.75f},
      {AudioPlayerKind::Effect, AudioOp::PauseAll, nullptr, -2, -1},
      {AudioPlayerKind::Music, AudioOp::Play, "tone_1250ms.mp3", -2, 1.0f},
      {AudioPlayerKind::Music, AudioOp::Volume, "tone_1250ms.mp3", -2, 1.0f},
      {AudioPlayerKind::Music, AudioOp::Stop, "tone_1250ms.mp3", -2, -1},
  };
  // Has to stop the test on a mismatch, since the loop below uses the same index for both lists.
  ASSERT_EQ(events.size(), std::size(want));
  for (size_t i = 0; i < events.size(); ++i) {
    const AudioEvent& e = events[i];
    const Want& w = want[i];
    SCOPED_TRACE(std::string(toString(w.player)) + " " + toString(w.op));
    EXPECT_EQ(e.player, w.player);
    EXPECT_EQ(e.op, w.op);
    EXPECT_EQ(e.file.has_value(), w.file != nullptr);
    // The check above does not end the test when it fails, so the value is read only if it is
    // there; the id and volume below follow the same pattern.
    if (w.file && e.file) {
      EXPECT_EQ(*e.file, w.file);
    }
    EXPECT_EQ(e.id.has_value(), w.id != -2);
    if (w.id != -2 && e.id) {
      EXPECT_EQ(*e.id, w.id);
    }
    EXPECT_EQ(e.volume.has_value(), w.volume >= 0);
    if (w.volume >= 0 && e.volume) {
      EXPECT_FLOAT_EQ(*e.volume, w.volume);
    }
  }
  // The loop flag is compared only for the three play events, at indexes 0, 8 and 10.
  EXPECT_EQ(events[0].loop, true);
  EXPECT_EQ(events[8].loop, false);
  EXPECT_EQ(events[10].loop, true);
}

TEST_F(VirtualAudioTest, SoundsEndByTheDirectorsClock) {
  // Each harness starts the Director afresh; the audio keeps following its frames.
  for (int run = 0; run < 2; ++run) {
    // Frames come from the harness here, so times are read from h.time(); the fixture's own clock
    // stands still.
    engine::testing::Harness h;
    engine::useVirtualAudio();
    double at = -1.0;
    const double start = h.time();
    const int id = Audio::player().play("tone_500ms.mp3");
    Audio::player().setFinishCallback(id, [&](int, const std::string&) { at = h.time(); });
    // 0.45 s falls short of the 0.5 s sound and the further 0.1 s carries past it, so the callback
    // must come during the second advance.
    h.advance(0.45);
    EXPECT_LT(at, 0.0);
    h.advance(0.1);
    EXPECT_GE(at - start, 0.5 - 1e-4);
    EXPECT_LE(at - start, 0.5 + kFrame + 1e-4);
  }
}

}  // namespace
