/*
 * Keeps time for sounds without producing any output. Starting a voice or the music looks up the
 * sound's length and stores a Track; update() then moves the unpaused tracks on and reports the
 * voices that reached their end. Lengths come from libsndfile, working on bytes that FileUtils has
 * read, and are cached by file name. Positions and the clock live in VirtualAudioState and change
 * with time only inside update(), so a caller that stops updating freezes every sound.
 */
#include "engine/audio/virtual/VirtualAudioBackend.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <unordered_map>

#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"

namespace engine {

// A sound whose end falls within this of the clock has ended: sums of 1/60 s steps drift.
constexpr double kEndSlack = 1e-6;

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
      // A paused track also never reports an end, even if it already stands at its last moment.
      if (paused) return false;
      // Position is in seconds of the sound, not of the clock: 0.5 s at pitch 2 moves it by 1.0.
      position += dt * pitch;
      if (loop) {
        // Keeps the overshoot, so 2.3 in a 2.0 s loop becomes 0.3. A zero length is skipped
        // because fmod by zero gives NaN.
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

namespace {

// libsndfile reading from bytes in memory: a sound may be an asset of the host's.
struct MemoryFile {
  // Held by reference: the string must outlive the open sound file.
  const std::string& bytes;
  sf_count_t at = 0;

  static MemoryFile& of(void* data) { return *static_cast<MemoryFile*>(data); }
  static sf_count_t length(void* data) { return static_cast<sf_count_t>(of(data).bytes.size()); }
  static sf_count_t seek(sf_count_t offset, int whence, void* data) {
    MemoryFile& f = of(data);
    // Any whence other than SEEK_CUR and SEEK_END counts from the start.
    const sf_count_t base = whence == SEEK_CUR ? f.at : whence == SEEK_END ? length(data) : 0;
    f.at = std::clamp<sf_count_t>(base + offset, 0, length(data));
    return f.at;
  }
  static sf_count_t read(void* out, sf_count_t count, void* data) {
    MemoryFile& f = of(data);
    // Cut to what is left, so a read at the end returns 0, which libsndfile takes as the end of
    // the data.
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, length(data) - f.at);
    std::copy_n(f.bytes.data() + f.at, n, static_cast<char*>(out));
    f.at += n;
    return n;
  }
  // Fills the write slot of the callback table; the file is opened with SFM_READ.
  static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t tell(void* data) { return of(data).at; }
};

}  // namespace

bool decodedDuration(const std::string& path, double& seconds, std::string& error) {
  std::string bytes;
  if (FileUtils::getInstance().read(path, std::numeric_limits<size_t>::max(), bytes, &error) !=
      ReadStatus::Ok) {
    if (error.empty()) error = "no such file";
    return false;
  }
  // The callbacks are positional: length, seek, read, write, tell.
  SF_VIRTUAL_IO io{MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write,
                   MemoryFile::tell};
  MemoryFile memory{bytes};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (!file) {
    // With no handle to ask, a null argument yields the error of the failed open.
    error = std::string("not a sound the decoder reads (") + sf_strerror(nullptr) + ")";
    return false;
  }
  // Opening has already filled info, so the length is known without reading samples and the handle
  // can go.
  sf_close(file);
  if (info.samplerate <= 0 || info.frames < 0) {
    error = "no sample rate";
    return false;
  }
  // For example, 88200 frames at 44100 per second give 2.0 s.
  seconds = static_cast<double>(info.frames) / info.samplerate;
  return true;
}

VirtualAudioBackend::VirtualAudioBackend() : _s(std::make_unique<VirtualAudioState>()) {}
// Defined here because unique_ptr needs the complete VirtualAudioState to delete it.
VirtualAudioBackend::~VirtualAudioBackend() = default;

bool VirtualAudioBackend::duration(const std::string& file, double& seconds, std::string& error) {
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
  // Built aside, so a file that fails leaves a voice already under this id untouched.
  VirtualAudioState::Track track;
  if (!duration(file, track.duration, error)) return false;
  track.loop = params.loop;
  track.pitch = params.pitch;
  track.volume = params.volume;
  // A negative or NaN start becomes 0. One past the end is wrapped for a loop (5.0 in 2.0 s gives
  // 1.0); otherwise the voice ends at the next unpaused update().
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
  // Cleared before the lookup, so a file that fails leaves no music playing.
  _s->musicOn = false;
  VirtualAudioState::Track track;
  if (!duration(file, track.duration, error)) return false;
  track.loop = loop;
  track.volume = volume;
  // The fresh track also clears a pause left over from earlier music.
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
  // Written as a negation so that NaN is rejected along with zero and negative steps.
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  _s->clock += dt;
  for (auto it = _s->voices.begin(); it != _s->voices.end();) {
    if (it->second.advance(dt)) {
      // The id is taken before the erase destroys its entry. Ids are appended; the caller's list
      // is not cleared here.
      ended.push_back(it->first);
      it = _s->voices.erase(it);
    } else {
      ++it;
    }
  }
  // The end of the music is not put in ended; it shows only through isMusicPlaying().
  if (_s->musicOn && _s->music.advance(dt)) _s->musicOn = false;
}

double VirtualAudioBackend::position(int id) const {
  auto it = _s->voices.find(id);
  return it == _s->voices.end() ? -1.0 : it->second.position;
}

double VirtualAudioBackend::voicePosition(int id) const {
  return std::max(0.0, position(id));
}

double VirtualAudioBackend::clock() const {
  return _s->clock;
}

VirtualAudioBackend& useVirtualAudio() {
  auto backend = std::make_unique<VirtualAudioBackend>();
  // Taken before the move: the object keeps its address when its unique_ptr changes hands.
  VirtualAudioBackend& ref = *backend;
  Audio::getInstance().setBackend(std::move(backend));
  return ref;
}

}  // namespace engine
