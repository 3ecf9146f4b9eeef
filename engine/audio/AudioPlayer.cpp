/*
 * Adds finish callbacks to the shared voice handling: an active id holds at most one, which is
 * used up when its sound ends by itself.
 */
#include "engine/audio/AudioPlayer.h"

namespace engine {

int AudioPlayer::play(const std::string& file, bool loop, float volume) {
  VoiceParams params;
  params.loop = loop;
  params.volume = clampVolume(volume);
  AudioEvent e;
  e.loop = loop;
  e.volume = params.volume;
  return start(file, params, e);
}

void AudioPlayer::setFinishCallback(int id, FinishCallback callback) {
  if (getState(id) == SoundState::None) return;
  if (callback) {
    _callbacks[id] = std::move(callback);
  } else {
    _callbacks.erase(id);
  }
}

void AudioPlayer::ended(int id, const std::string& file) {
  AudioEvent e;
  e.player = kind();
  e.op = AudioOp::End;
  e.id = id;
  e.file = file;
  emit(e);
  auto it = _callbacks.find(id);
  if (it == _callbacks.end()) return;
  // Moved out and erased before the call, so the callback may play or stop sounds without
  // destroying itself while it runs.
  FinishCallback callback = std::move(it->second);
  _callbacks.erase(it);
  callback(id, file);
}

}  // namespace engine
