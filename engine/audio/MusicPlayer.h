#pragma once

#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

class Audio;

// Background music: one at a time, a new play replaces the old. Main thread only.
class MusicPlayer {
 public:
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // False and a log line when the file cannot be played (the old music has stopped then).
  bool play(const std::string& file, bool loop = true);
  void stop();  // keeps the file loaded for the next play
  void pause();
  void resume();
  // Kept across plays; clamped to 0..1.
  void setVolume(float volume);
  float getVolume() const { return _volume; }
  // Sounding now: started, not stopped, paused or ended by itself.
  bool isPlaying() const;
  // The last file played, kept after stop.
  const std::string& getFile() const { return _file; }

 private:
  friend class Audio;
  explicit MusicPlayer(Audio& audio) : _audio(audio) {}
  void dropAll(bool silence);
  // Starts the music on `to` if it sounds or is paused on `from` (from its beginning: the
  // music has no end callbacks to keep in time).
  void handOver(const AudioBackend& from, AudioBackend& to);

  Audio& _audio;
  std::string _file;
  float _volume = 1.0f;
  bool _loop = true;
  bool _on = false;  // played and neither stopped nor failed
  bool _paused = false;
};

}  // namespace engine
