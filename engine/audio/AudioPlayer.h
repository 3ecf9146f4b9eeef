#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/audio/VoicePlayer.h"

namespace engine {

// The id-based player: narrations, clicks, voices. A finish callback per id runs on the main
// thread when its sound ends by itself, never after the sound was stopped.
class AudioPlayer : public VoicePlayer {
 public:
  using FinishCallback = std::function<void(int id, const std::string& file)>;

  // The sound id, or -1 when nothing can be played (missing or undecodable file).
  int play(const std::string& file, bool loop = false, float volume = 1.0f);
  // Replaces the id's callback; ignored for an id that is not active.
  void setFinishCallback(int id, FinishCallback callback);

 private:
  friend class Audio;
  explicit AudioPlayer(Audio& audio) : VoicePlayer(audio, AudioPlayerKind::Audio) {}
  void ended(int id, const std::string& file) override;
  void forget(int id) override { _callbacks.erase(id); }

  std::map<int, FinishCallback> _callbacks;
};

}  // namespace engine
