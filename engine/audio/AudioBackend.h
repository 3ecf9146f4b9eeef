#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace engine {

// Volumes and gains are 0..1; anything else (NaN included) is brought into range.
inline float clampVolume(float volume) {
  if (!(volume > 0.0f)) return 0.0f;
  return volume < 1.0f ? volume : 1.0f;
}

struct VoiceParams {
  bool loop = false;
  float volume = 1.0f;  // 0..1
  float pitch = 1.0f;   // playback speed factor
  float pan = 0.0f;     // -1 left .. 1 right
  // Seconds into the sound to begin at (a sound handed over from another backend); one that
  // does not loop and begins past its end ends at the next update.
  double startAt = 0.0;
};

// What plays the sounds: a device, or a virtual one that only keeps time. The players of
// engine/audio sit on top of it and own everything the game sees (ids, callbacks, the
// observer), so a backend only moves sound. Main thread only.
class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;

  // Voices: short sounds, many at once, under ids the players hand out (never reused).
  // False, with a reason in `error`, when the file cannot be played.
  virtual bool startVoice(int id, const std::string& file, const VoiceParams& params,
                          std::string& error) = 0;
  // Unknown or ended ids are ignored by all of these.
  virtual void stopVoice(int id) = 0;
  virtual void pauseVoice(int id) = 0;  // holds the position
  virtual void resumeVoice(int id) = 0;
  virtual void setVoiceVolume(int id, float volume) = 0;
  // Seconds into its sound a playing voice is; 0 where the backend does not keep track.
  virtual double voicePosition(int id) const {
    (void)id;
    return 0.0;
  }

  // One music at a time; a new play replaces the old. Stop keeps the file loaded.
  virtual bool playMusic(const std::string& file, bool loop, float volume, std::string& error) = 0;
  virtual void stopMusic() = 0;
  virtual void pauseMusic() = 0;
  virtual void resumeMusic() = 0;
  virtual void setMusicVolume(float volume) = 0;
  // Started, not stopped, not paused and not ended by itself.
  virtual bool isMusicPlaying() const = 0;

  // Called once a frame after the clock advanced by `dt`: appends the ids of voices that
  // ended by themselves since the last call (looping voices never do).
  virtual void update(float dt, std::vector<int>& ended) = 0;
};

}  // namespace engine
