/*
 * Brings pitch, pan and gain into range, then starts the voice and reports the values used.
 */
#include "engine/audio/EffectPlayer.h"

#include <cmath>

namespace engine {

int EffectPlayer::play(const std::string& file, bool loop, float pitch, float pan, float gain) {
  VoiceParams params;
  params.loop = loop;
  params.pitch = pitch > 0.0f && std::isfinite(pitch) ? pitch : 1.0f;
  // NaN is tested first: fmin would turn it into 1, full right.
  params.pan = std::isnan(pan) ? 0.0f : std::fmax(-1.0f, std::fmin(1.0f, pan));
  params.volume = clampVolume(gain);
  AudioEvent e;
  e.loop = loop;
  e.volume = params.volume;
  e.pitch = params.pitch;
  e.pan = params.pan;
  return start(file, params, e);
}

}  // namespace engine
