#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

struct SdlMixerState;

// The sound device through SDL2_mixer: MP3, OGG and WAV; voices on mixer channels (grown when
// all are busy); each file decoded once and kept, and a resampled copy kept per pitch (in
// hundredths) other than 1. One instance at a time (the mixer is process-wide).
class SdlMixerAudioBackend : public AudioBackend {
 public:
  // Null, with the reason, when no device opens.
  static std::unique_ptr<SdlMixerAudioBackend> open(std::string& error);
  ~SdlMixerAudioBackend() override;

  const char* name() const override { return "sdl_mixer"; }
  bool startVoice(int id, const std::string& file, const VoiceParams& params,
                  std::string& error) override;
  void stopVoice(int id) override;
  void pauseVoice(int id) override;
  void resumeVoice(int id) override;
  void setVoiceVolume(int id, float volume) override;
  bool playMusic(const std::string& file, bool loop, float volume, std::string& error) override;
  void stopMusic() override;
  void pauseMusic() override;
  void resumeMusic() override;
  void setMusicVolume(float volume) override;
  bool isMusicPlaying() const override;
  void update(float dt, std::vector<int>& ended) override;

  // Decodes the file into the cache now, so its first play costs no decoding.
  bool preload(const std::string& file, std::string& error);
  // Decoded sounds held: one per file and one per other pitch of it.
  size_t cachedCount() const;

 private:
  SdlMixerAudioBackend();
  std::unique_ptr<SdlMixerState> _s;
};

}  // namespace engine
