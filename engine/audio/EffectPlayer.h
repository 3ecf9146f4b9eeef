#pragma once

#include <string>

#include "engine/audio/VoicePlayer.h"

namespace engine {

// Sound effects: play with pitch, pan and gain; stop, pause and resume one or all.
class EffectPlayer : public VoicePlayer {
 public:
  // pitch: speed factor (> 0), pan: -1 left .. 1 right, gain: 0..1. The id, or -1.
  int play(const std::string& file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
           float gain = 1.0f);

 private:
  friend class Audio;
  explicit EffectPlayer(Audio& audio) : VoicePlayer(audio, AudioPlayerKind::Effect) {}
  void ended(int, const std::string&) override {}
  void forget(int) override {}
};

}  // namespace engine
