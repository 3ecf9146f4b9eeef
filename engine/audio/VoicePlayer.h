#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEvent.h"

namespace engine {

class Audio;

enum class SoundState { None, Playing, Paused };  // None: unknown, stopped or ended

// What the id-based player and the effect player share: sounds under ids, stopped, paused and
// turned up or down one at a time or all together. Main thread only.
class VoicePlayer {
 public:
  VoicePlayer(const VoicePlayer&) = delete;
  VoicePlayer& operator=(const VoicePlayer&) = delete;
  virtual ~VoicePlayer() = default;

  void stop(int id);
  void stopAll();
  void pause(int id);
  void resume(int id);
  // Pauses what plays now and remembers exactly those; resumeAll resumes only them, so a
  // sound paused on its own before stays paused.
  void pauseAll();
  void resumeAll();
  void setVolume(int id, float volume);  // clamped to 0..1

  SoundState getState(int id) const;
  bool isPlaying(int id) const { return getState(id) == SoundState::Playing; }
  float getVolume(int id) const;      // 0 for an id that is not active
  std::string getFile(int id) const;  // empty for an id that is not active
  size_t activeCount() const { return _voices.size(); }

 protected:
  VoicePlayer(Audio& audio, AudioPlayerKind kind) : _audio(audio), _kind(kind) {}
  // Starts the sound and reports `event` (its id filled in); -1 and a log line on failure.
  int start(const std::string& file, const VoiceParams& params, AudioEvent event);
  // A sound of this player ended by itself; it is no longer active.
  virtual void ended(int id, const std::string& file) = 0;
  // Drops per-id state of ids that are gone.
  virtual void forget(int id) = 0;
  void emit(AudioEvent event) const;
  AudioPlayerKind kind() const { return _kind; }

 private:
  friend class Audio;
  struct Voice {
    std::string file;
    VoiceParams params;  // as started, with the volume as set since
    bool paused = false;
    bool pausedByAll = false;
  };
  // From Audio::update: false when the id is not this player's.
  bool voiceEnded(int id);
  // Forgets every sound without a callback or an event; `silence` also stops them on the
  // backend (a backend that goes away stops them itself).
  void dropAll(bool silence);
  // Starts every sound of this player on `to` where it is on `from`, paused ones paused; the
  // ids `to` cannot play are appended to `lost`.
  void handOver(const AudioBackend& from, AudioBackend& to, std::vector<int>& lost);
  AudioEvent event(AudioOp op) const;

  Audio& _audio;
  const AudioPlayerKind _kind;
  std::map<int, Voice> _voices;
};

}  // namespace engine
