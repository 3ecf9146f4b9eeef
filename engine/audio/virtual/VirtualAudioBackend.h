#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

struct VirtualAudioState;

// Plays nothing but keeps time: every file's length is its real decoded length (MP3, OGG, WAV),
// a sound ends when the clock that update() advances passes its end, pause holds its position
// and a loop never ends. Headless runs and tests use it; the program falls back to it when no
// device opens.
class VirtualAudioBackend : public AudioBackend {
 public:
  VirtualAudioBackend();
  ~VirtualAudioBackend() override;

  const char* name() const override { return "virtual"; }
  bool startVoice(int id, const std::string& file, const VoiceParams& params,
                  std::string& error) override;
  void stopVoice(int id) override;
  void pauseVoice(int id) override;
  void resumeVoice(int id) override;
  void setVoiceVolume(int id, float volume) override;
  double voicePosition(int id) const override;
  bool playMusic(const std::string& file, bool loop, float volume, std::string& error) override;
  void stopMusic() override;
  void pauseMusic() override;
  void resumeMusic() override;
  void setMusicVolume(float volume) override;
  bool isMusicPlaying() const override;
  void update(float dt, std::vector<int>& ended) override;

  // Seconds of sound in the file (a name under the asset root, or absolute), decoded once and
  // cached by name. False, with a reason, when it is missing or not a sound.
  bool duration(const std::string& file, double& seconds, std::string& error);
  // Where the voice is in its sound, in seconds; -1 when it is not playing.
  double position(int id) const;
  double clock() const;  // the sum of every dt seen

 private:
  std::unique_ptr<VirtualAudioState> _s;
};

// Makes the virtual backend the process's: Audio::getInstance().setBackend(...).
VirtualAudioBackend& useVirtualAudio();

// The decoded length in seconds of a sound file (libsndfile: MP3, OGG, WAV, FLAC), read through
// FileUtils: an asset name or a full path.
bool decodedDuration(const std::string& path, double& seconds, std::string& error);

}  // namespace engine
