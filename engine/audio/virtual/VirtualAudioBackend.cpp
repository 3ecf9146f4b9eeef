/*
 * Keeps time for voices and one music track, with no sound made. startVoice() and playMusic() take
 * a file's length from duration(), which reads it with libsndfile on first use and then from a
 * cache, and set up a Track. Nothing moves or ends by itself: update() advances the tracks,
 * reports the voices that finished and clears the music flag. All of it lives in one
 * VirtualAudioState, with no locking.
 */
#include "engine/audio/virtual/VirtualAudioBackend.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"

namespace engine {

// A sound whose end falls within this of the clock has ended: sums of 1/60 s steps drift.
constexpr double kEndSlack = 1e-6;

// Voices are held by the caller's id; durations are held by the file name as passed in, not by its
// full path.
struct VirtualAudioState {
  struct Track {
    double duration = 0.0;
    double position = 0.0;
    float pitch = 1.0f;
    float volume = 1.0f;
    bool loop = false;
    bool paused = false;
    // Moves the position on; true when a sound that does not loop has reached its end.
    bool advance(double dt) {
      if (paused) return false;
      position += dt * pitch;
      if (loop) {
        // Wraps the overshoot instead of dropping it: 1.9 s plus a 0.2 s step in a 2 s loop gives
        // 0.1 s. A zero length is left out because fmod by zero is NaN.
        if (duration > 0.0) position = std::fmod(position, duration);
        return false;
      }
      return position + kEndSlack >= duration;
    }
  };
  std::map<int, Track> voices;
  Track music;
  bool musicOn = false;  // started, not stopped or ended
  std::unordered_map<std::string, double> durations;
  double clock = 0.0;
};

bool decodedDuration(const std::string& path, double& seconds, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    // With a null handle libsndfile reports why the last open failed; there is no handle to ask
    // here.
    error = std::string("not a sound the decoder reads (") + sf_strerror(nullptr) + ")";
    return false;
  }
  sf_close(file);
  // Guards the division below. 88200 frames at 44100 Hz give 2 s.
  if (info.samplerate <= 0 || info.frames < 0) {
    error = "no sample rate";
    return false;
  }
  seconds = static_cast<double>(info.frames) / info.samplerate;
  return true;
}

VirtualAudioBackend::VirtualAudioBackend() : _s(std::make_unique<VirtualAudioState>()) {}
VirtualAudioBackend::~VirtualAudioBackend() = default;

bool VirtualAudioBackend::duration(const std::string& file, double& seconds, std::string& error) {
  // On failure nothing is cached and error says why, so a later call tries the file again.
  auto it = _s->durations.find(file);
  if (it != _s->durations.end()) {
    seconds = it->second;
    return true;
  }
  const FileUtils& files = FileUtils::getInstance();
  if (file.empty() || !files.exists(file)) {
    error = "no such file";
    return false;
  }
  if (!decodedDuration(files.fullPath(file), seconds, error)) return false;
  _s->durations.emplace(file, seconds);  // failures are not kept: the file may yet appear
  return true;
}

bool VirtualAudioBackend::startVoice(int id, const std::string& file, const VoiceParams& params,
                                     std::string& error) {
  // Filled in locally first, so a file that fails leaves a voice already held under this id as it
  // was.
  VirtualAudioState::Track track;
  if (!duration(file, track.duration, error)) return false;
  track.loop = params.loop;
  track.pitch = params.pitch;
  track.volume = params.volume;
  // A negative start becomes 0. A loop wraps it: 7.5 s into a 3 s sound starts at 1.5 s. Without a
  // loop, a start past the end makes the voice end on the next unpaused update.
  track.position = params.startAt > 0.0 ? params.startAt : 0.0;
  if (track.loop && track.duration > 0.0)
    track.position = std::fmod(track.position, track.duration);
  _s->voices[id] = track;
  return true;
}

void VirtualAudioBackend::stopVoice(int id) {
  _s->voices.erase(id);
}

void VirtualAudioBackend::pauseVoice(int id) {
  auto it = _s->voices.find(id);
  if (it != _s->voices.end()) it->second.paused = true;
}

void VirtualAudioBackend::resumeVoice(int id) {
  auto it = _s->voices.find(id);
  if (it != _s->voices.end()) it->second.paused = false;
}

void VirtualAudioBackend::setVoiceVolume(int id, float volume) {
  auto it = _s->voices.find(id);
  if (it != _s->voices.end()) it->second.volume = volume;
}

bool VirtualAudioBackend::playMusic(const std::string& file, bool loop, float volume,
                                    std::string& error) {
  // Cleared before the lookup, so a failed start still ends the music that was on.
  _s->musicOn = false;
  VirtualAudioState::Track track;
  if (!duration(file, track.duration, error)) return false;
  track.loop = loop;
  track.volume = volume;
  // Replaces the whole track, so a pause or position left from the previous music does not carry
  // over.
  _s->music = track;
  _s->musicOn = true;
  return true;
}

void VirtualAudioBackend::stopMusic() {
  _s->musicOn = false;
  _s->music.position = 0.0;
}

void VirtualAudioBackend::pauseMusic() {
  _s->music.paused = true;
}
void VirtualAudioBackend::resumeMusic() {
  _s->music.paused = false;
}
void VirtualAudioBackend::setMusicVolume(float volume) {
  _s->music.volume = volume;
}

bool VirtualAudioBackend::isMusicPlaying() const {
  return _s->musicOn && !_s->music.paused;
}

void VirtualAudioBackend::update(float dt, std::vector<int>& ended) {
  // Written as a negation so that NaN is refused along with zero and negative steps; one NaN would
  // spoil the clock and each position for good.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  _s->clock += dt;
  for (auto it = _s->voices.begin(); it != _s->voices.end();) {
    if (it->second.advance(dt)) {
      ended.push_back(it->first);
      // erase() hands back the next iterator, which keeps the walk valid. Ended ids are appended
      // in ascending order, the order of the map.
      it = _s->voices.erase(it);
    } else {
      ++it;
    }
  }
  if (_s->musicOn && _s->music.advance(dt)) _s->musicOn = false;
}

double VirtualAudioBackend::position(int id) const {
  auto it = _s->voices.find(id);
  return it == _s->voices.end() ? -1.0 : it->second.position;
}

// Turns the -1 that position() gives for an unknown id into 0.
double VirtualAudioBackend::voicePosition(int id) const {
  return std::max(0.0, position(id));
}

double VirtualAudioBackend::clock() const {
  return _s->clock;
}

VirtualAudioBackend& useVirtualAudio() {
  auto backend = std::make_unique<VirtualAudioBackend>();
  // Taken before the move, which empties the pointer but leaves the object where it is. The
  // reference is good only while the backend lives.
  VirtualAudioBackend& ref = *backend;
  Audio::getInstance().setBackend(std::move(backend));
  return ref;
}

}  // namespace engine
