/*
 * Keeps the state of the single music (file, loop, volume, on, paused) beside the backend's own,
 * so that it can be started again on another backend. Each public call that changes something
 * updates this state, passes the call on if there is a backend, and emits an event last, so an
 * observer sees the new state. The volume outlives a stop and goes along with the next play.
 */
#include "engine/audio/MusicPlayer.h"

#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

AudioEvent musicEvent(AudioOp op, const std::string& file) {
  AudioEvent e;
  e.player = AudioPlayerKind::Music;
  e.op = op;
  if (!file.empty()) e.file = file;
  return e;
}

}  // namespace

bool MusicPlayer::play(const std::string& file, bool loop) {
  _file = file;
  AudioBackend* backend = _audio.getBackend();
  std::string error = "no audio backend";
  // Without a backend the text set above stays as the reason; otherwise playMusic may replace it.
  const bool ok = backend && backend->playMusic(file, loop, _volume, error);
  _loop = loop;
  _on = ok;
  _paused = false;
  if (!ok && FileUtils::getInstance().firstFailure(file)) {
    warn("audio: cannot play music %s: %s", file.c_str(), error.c_str());
  }
  AudioEvent e = musicEvent(AudioOp::Play, file);
  // Set again because musicEvent leaves out an empty name, while a play reports its file even
  // then.
  e.file = file;
  e.loop = loop;
  e.volume = _volume;
  _audio.emit(e);
  return ok;
}

void MusicPlayer::stop() {
  _on = false;
  _paused = false;
  if (AudioBackend* backend = _audio.getBackend()) backend->stopMusic();
  _audio.emit(musicEvent(AudioOp::Stop, _file));
}

void MusicPlayer::pause() {
  // With nothing on, a pause is not remembered, so a later handOver has nothing to start.
  _paused = _on;
  if (AudioBackend* backend = _audio.getBackend()) backend->pauseMusic();
  _audio.emit(musicEvent(AudioOp::Pause, _file));
}

void MusicPlayer::resume() {
  _paused = false;
  if (AudioBackend* backend = _audio.getBackend()) backend->resumeMusic();
  _audio.emit(musicEvent(AudioOp::Resume, _file));
}

void MusicPlayer::setVolume(float volume) {
  _volume = clampVolume(volume);
  if (AudioBackend* backend = _audio.getBackend()) backend->setMusicVolume(_volume);
  AudioEvent e = musicEvent(AudioOp::Volume, _file);
  e.volume = _volume;
  _audio.emit(e);
}

bool MusicPlayer::isPlaying() const {
  const AudioBackend* backend = _audio.getBackend();
  return backend && backend->isMusicPlaying();
}

void MusicPlayer::dropAll(bool silence) {
  if (AudioBackend* backend = silence ? _audio.getBackend() : nullptr) {
    backend->stopMusic();
    backend->setMusicVolume(1.0f);
  }
  _file.clear();
  _volume = 1.0f;
  _on = false;
  _paused = false;
}

void MusicPlayer::handOver(const AudioBackend& from, AudioBackend& to) {
  // _on stays true when the music ends by itself, so the old backend is asked too. A paused music
  // does not count as playing there, hence the separate check of _paused.
  if (!_on || !(_paused || from.isMusicPlaying())) return;
  std::string error;
  if (!to.playMusic(_file, _loop, _volume, error)) {
    warn("audio: music %s cannot go on on %s: %s", _file.c_str(), to.name(), error.c_str());
    // Marked off, so a later switch does not try this music again.
    _on = false;
    return;
  }
  if (_paused) to.pauseMusic();
}

}  // namespace engine
