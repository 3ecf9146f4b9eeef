/*
 * Keeps a record of each active sound under its id and mirrors every change to the backend. A
 * record appears once the backend has accepted the sound and goes when the sound is stopped,
 * dropped or reported ended through Audio::update. Public calls change the record first and emit
 * their event last; for an unknown id they still emit, without a file. The subclasses hook in
 * through ended, for a natural end, and forget, for a stop or drop.
 */
#include "engine/audio/VoicePlayer.h"

#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"

namespace engine {

AudioEvent VoicePlayer::event(AudioOp op) const {
  AudioEvent e;
  e.player = _kind;
  e.op = op;
  return e;
}

void VoicePlayer::emit(AudioEvent event) const {
  _audio.emit(event);
}

int VoicePlayer::start(const std::string& file, const VoiceParams& params, AudioEvent e) {
  e.player = _kind;
  e.op = AudioOp::Play;
  e.file = file;
  int id = -1;
  AudioBackend* backend = _audio.getBackend();
  std::string error = "no audio backend";
  if (backend) {
    // The number is spent even if the start fails: if 7 is refused, the caller gets -1 and the
    // next attempt uses 8.
    const int candidate = _audio.nextId();
    if (backend->startVoice(candidate, file, params, error)) id = candidate;
  }
  if (id < 0) {
    if (FileUtils::getInstance().firstFailure(file)) {
      warn("audio: cannot play %s: %s", file.c_str(), error.c_str());
    }
  } else {
    // Recorded before the event goes out, so an observer that asks for the state of the new id
    // finds it playing.
    Voice& v = _voices[id];
    v.file = file;
    v.params = params;
  }
  e.id = id;
  emit(e);
  return id;
}

void VoicePlayer::stop(int id) {
  AudioEvent e = event(AudioOp::Stop);
  e.id = id;
  auto it = _voices.find(id);
  if (it != _voices.end()) {
    e.file = it->second.file;
    _voices.erase(it);
    forget(id);
    if (AudioBackend* backend = _audio.getBackend()) backend->stopVoice(id);
  }
  emit(e);
}

void VoicePlayer::stopAll() {
  // The ids are copied out so that the map is already empty when forget and the backend are
  // called.
  std::vector<int> ids;
  for (const auto& entry : _voices) ids.push_back(entry.first);
  _voices.clear();
  for (int id : ids) {
    forget(id);
    if (AudioBackend* backend = _audio.getBackend()) backend->stopVoice(id);
  }
  emit(event(AudioOp::StopAll));
}

void VoicePlayer::pause(int id) {
  AudioEvent e = event(AudioOp::Pause);
  e.id = id;
  auto it = _voices.find(id);
  if (it != _voices.end()) {
    e.file = it->second.file;
    // A second pause does not reach the backend again, but it still clears the mark below.
    if (!it->second.paused) {
      it->second.paused = true;
      if (AudioBackend* backend = _audio.getBackend()) backend->pauseVoice(id);
    }
    it->second.pausedByAll = false;  // paused on its own now: resumeAll leaves it
  }
  emit(e);
}

void VoicePlayer::resume(int id) {
  AudioEvent e = event(AudioOp::Resume);
  e.id = id;
  auto it = _voices.find(id);
  if (it != _voices.end()) {
    e.file = it->second.file;
    if (it->second.paused) {
      it->second.paused = false;
      it->second.pausedByAll = false;
      if (AudioBackend* backend = _audio.getBackend()) backend->resumeVoice(id);
    }
  }
  emit(e);
}

void VoicePlayer::pauseAll() {
  AudioBackend* backend = _audio.getBackend();
  for (auto& [id, v] : _voices) {
    // Skipping paused sounds keeps their marks as they are. With 1 paused on its own and 2
    // playing, only 2 is marked, so resumeAll wakes 2 and leaves 1; calling pauseAll twice changes
    // nothing more.
    if (v.paused) continue;
    v.paused = true;
    v.pausedByAll = true;
    if (backend) backend->pauseVoice(id);
  }
  emit(event(AudioOp::PauseAll));
}

void VoicePlayer::resumeAll() {
  AudioBackend* backend = _audio.getBackend();
  for (auto& [id, v] : _voices) {
    if (!v.pausedByAll) continue;
    v.paused = false;
    v.pausedByAll = false;
    if (backend) backend->resumeVoice(id);
  }
  emit(event(AudioOp::ResumeAll));
}

void VoicePlayer::setVolume(int id, float volume) {
  volume = clampVolume(volume);
  AudioEvent e = event(AudioOp::Volume);
  e.id = id;
  e.volume = volume;
  auto it = _voices.find(id);
  if (it != _voices.end()) {
    e.file = it->second.file;
    // Stored as well as sent, because getVolume reads it and handOver starts the sound with it.
    it->second.params.volume = volume;
    if (AudioBackend* backend = _audio.getBackend()) backend->setVoiceVolume(id, volume);
  }
  emit(e);
}

SoundState VoicePlayer::getState(int id) const {
  auto it = _voices.find(id);
  if (it == _voices.end()) return SoundState::None;
  return it->second.paused ? SoundState::Paused : SoundState::Playing;
}

float VoicePlayer::getVolume(int id) const {
  auto it = _voices.find(id);
  return it == _voices.end() ? 0.0f : it->second.params.volume;
}

std::string VoicePlayer::getFile(int id) const {
  auto it = _voices.find(id);
  return it == _voices.end() ? std::string() : it->second.file;
}

bool VoicePlayer::voiceEnded(int id) {
  auto it = _voices.find(id);
  if (it == _voices.end()) return false;
  // Copied because the erase destroys the record. Erasing comes before ended, so a finish callback
  // sees the id as inactive and may start or stop sounds freely.
  const std::string file = it->second.file;
  _voices.erase(it);
  ended(id, file);
  return true;
}

void VoicePlayer::handOver(const AudioBackend& from, AudioBackend& to, std::vector<int>& lost) {
  for (const auto& [id, v] : _voices) {
    VoiceParams params = v.params;
    // Set on a copy, so the record keeps the parameters the sound was started with. A backend that
    // does not track positions gives 0, and the sound begins again from its start.
    params.startAt = from.voicePosition(id);
    std::string error;
    if (!to.startVoice(id, v.file, params, error)) {
      warn("audio: %s cannot go on on %s: %s", v.file.c_str(), to.name(), error.c_str());
      // The record stays until the next Audio::update, which ends the sound through voiceEnded
      // like any other; erasing it here would lose the finish callback.
      lost.push_back(id);
    } else if (v.paused) {
      // A new voice starts out playing, so the pause is applied afterwards. The record keeps
      // pausedByAll, and resumeAll works the same after the switch.
      to.pauseVoice(id);
    }
  }
}

void VoicePlayer::dropAll(bool silence) {
  AudioBackend* backend = silence ? _audio.getBackend() : nullptr;
  for (const auto& entry : _voices) {
    forget(entry.first);
    if (backend) backend->stopVoice(entry.first);
  }
  _voices.clear();
}

}  // namespace engine
