#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

struct WebAudioState;

// Sound through the browser's Web Audio API: each file decoded once by the browser
// (decodeAudioData) and kept, voices and the music as buffer sources with gain and pan. The
// context starts suspended until the page's first touch, click or key, as browsers require;
// sounds started before then keep their time silently. Time is kept here, as the virtual
// backend keeps it: a voice ends once update() has advanced past its decoded length (times
// its pitch), so finish callbacks come from the frame loop, never from the page's events.
class WebAudioBackend : public AudioBackend {
 public:
  WebAudioBackend();
  ~WebAudioBackend() override;

  const char* name() const override { return "webaudio"; }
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

  // The browser has decoded a file (seconds < 0: it could not).
  void decoded(int file, double seconds);

 private:
  std::unique_ptr<WebAudioState> _s;
};

}  // namespace engine
