/*
 * Ties the three players to one backend and carries the end of a sound back to the player that
 * started it. The players call the current backend themselves and report each call through emit;
 * update goes the other way, collecting ended ids from the backend and offering them to the
 * players. Replacing the backend either drops what plays or hands it over first.
 */
#include "engine/audio/Audio.h"

#include <vector>

namespace engine {

const char* toString(AudioPlayerKind player) {
  switch (player) {
    case AudioPlayerKind::Audio:
      return "audio";
    case AudioPlayerKind::Effect:
      return "effect";
    case AudioPlayerKind::Music:
      return "music";
  }
  return "audio";
}

const char* toString(AudioOp op) {
  switch (op) {
    case AudioOp::Play:
      return "play";
    case AudioOp::Stop:
      return "stop";
    case AudioOp::StopAll:
      return "stopAll";
    case AudioOp::Pause:
      return "pause";
    case AudioOp::PauseAll:
      return "pauseAll";
    case AudioOp::Resume:
      return "resume";
    case AudioOp::ResumeAll:
      return "resumeAll";
    case AudioOp::Volume:
      return "volume";
    case AudioOp::End:
      return "end";
  }
  return "play";
}

Audio::Audio() : _player(*this), _effects(*this), _music(*this) {}

Audio& Audio::getInstance() {
  static Audio instance;
  return instance;
}

void Audio::setBackend(std::unique_ptr<AudioBackend> backend) {
  _player.dropAll(false);
  _effects.dropAll(false);
  _music.dropAll(false);
  _lost.clear();
  _backend = std::move(backend);
}

void Audio::switchBackend(std::unique_ptr<AudioBackend> backend) {
  if (!backend) return;
  // Without an old backend no sound can be active, as a play needs one to succeed, so there is
  // nothing to hand over.
  if (!_backend) {
    _backend = std::move(backend);
    return;
  }
  // The old backend must live until all three are done, since positions and the music's state are
  // read from it; the move below destroys it.
  _player.handOver(*_backend, *backend, _lost);
  _effects.handOver(*_backend, *backend, _lost);
  _music.handOver(*_backend, *backend);
  _backend = std::move(backend);
}

void Audio::update(float dt) {
  if (!_backend) return;
  // Both lists keep their capacity; a callback that updates again gets a list of its own.
  std::vector<int> nested;
  std::vector<int>& ended = _ended.empty() ? _ended : nested;
  // Ids lost in a switch come first, and _lost is left empty, so each is told once.
  ended.swap(_lost);
  _backend->update(dt, ended);
  // A callback may stop a sound that ended in the same frame: voiceEnded skips it then.
  for (size_t i = 0; i < ended.size(); ++i) {
    const int id = ended[i];
    if (!_player.voiceEnded(id)) _effects.voiceEnded(id);
  }
  ended.clear();
}

void Audio::reset() {
  _player.dropAll(true);
  _effects.dropAll(true);
  _music.dropAll(true);
  _lost.clear();
}

void Audio::emit(const AudioEvent& event) const {
  _observers.notify(event);
}

}  // namespace engine
