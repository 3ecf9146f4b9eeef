#include "engine/audio/sdl_mixer/SdlMixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/SharedLibrary.h"

namespace engine {
namespace {

// SDL2_mixer's entry points, resolved when the first device opens (on the opener's worker):
// linked at start, the library and the codecs it pulls in (a dozen more shared libraries) would
// be loaded before the first frame.
struct MixerApi {
// clang-format off
#define HANGUL_MIXER_FUNCTIONS(X)                                                      \
  X(AllocateChannels) X(CloseAudio) X(FreeChunk) X(FreeMusic) X(HaltChannel)          \
  X(HaltMusic) X(Init) X(LoadMUSType_RW) X(LoadWAV_RW) X(OpenAudio) X(Pause) X(PauseMusic) \
  X(PausedMusic) X(PlayChannel) X(PlayMusic) X(Playing) X(PlayingMusic) X(QuerySpec)  \
  X(QuickLoad_RAW) X(Quit) X(Resume) X(ResumeMusic) X(SetPanning) X(Volume)           \
  X(VolumeMusic)
// clang-format on
#define HANGUL_MIXER_POINTER(name) decltype(&Mix_##name) name = nullptr;
  HANGUL_MIXER_FUNCTIONS(HANGUL_MIXER_POINTER)
#undef HANGUL_MIXER_POINTER
  SharedLibrary library{"libSDL2_mixer-2.0.so.0"};

  MixerApi() {
#define HANGUL_MIXER_LOAD(name) library.resolve(name, "Mix_" #name);
    HANGUL_MIXER_FUNCTIONS(HANGUL_MIXER_LOAD)
#undef HANGUL_MIXER_LOAD
  }
  const std::string& error() const {
    return library.error();
  }
};

// The music's format by its name, as SDL_mixer takes it from a file's: what a stream of bytes
// does not tell it is taken from the data.
Mix_MusicType musicType(const std::string& file) {
  const size_t dot = file.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : file.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "mp3") return MUS_MP3;
  if (extension == "ogg") return MUS_OGG;
  if (extension == "wav") return MUS_WAV;
  if (extension == "flac") return MUS_FLAC;
  return MUS_NONE;
}

// Loaded once, by the first open; never destroyed, as the device may close during the
// process's static destruction (the players' singleton owns it).
const MixerApi& mix() {
  static const MixerApi* api = new MixerApi();
  return *api;
}

// What SDL and ALSA (which SDL loads for the device) say on the way to a sound device goes to
// the engine's log, not straight to standard error: on a machine without a sound card ALSA
// alone writes a dozen lines there. ALSA is loaded here first, as SDL would load it, so that
// its message handler can be set, and it stays loaded with the handler.
void alsaMessage(const char* file, int line, const char* function, int error, const char* format,
                 ...) __attribute__((format(printf, 5, 6)));
void alsaMessage(const char* file, int line, const char* function, int error, const char* format,
                 ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  log("ALSA lib %s:%d:(%s) %s%s%s", file ? file : "?", line, function ? function : "?",
      text.c_str(), error ? ": " : "", error ? std::strerror(error < 0 ? -error : error) : "");
}

void routeLibraryMessagesToLog() {
  static const bool routed = [] {
    SDL_LogSetOutputFunction(
        [](void*, int, SDL_LogPriority, const char* message) { log("SDL: %s", message); },
        nullptr);
    static SharedLibrary alsa("libasound.so.2");
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    int (*setHandler)(Handler) = nullptr;
    if (alsa.resolve(setHandler, "snd_lib_error_set_handler")) setHandler(alsaMessage);
    return true;
  }();
  (void)routed;
}

constexpr int kFirstChannels = 32;
constexpr int kMaxChannels = 256;

int mixerVolume(float volume) {
  return static_cast<int>(clampVolume(volume) * MIX_MAX_VOLUME);
}

// Pitches are kept to hundredths so a few cached copies serve every caller.
int pitchStep(float pitch) {
  return static_cast<int>(std::lround(pitch * 100.0f));
}

// A copy of `source` played `step` / 100 times as fast: linear resampling of the mixer's
// 16-bit interleaved frames. Null when the output format is not 16-bit.
Mix_Chunk* resampled(const Mix_Chunk& source, int step) {
  int rate = 0;
  int channels = 0;
  Uint16 format = 0;
  if (!mix().QuerySpec(&rate, &format, &channels) || SDL_AUDIO_BITSIZE(format) != 16)
    return nullptr;
  const auto frameSize = static_cast<size_t>(channels) * sizeof(Sint16);
  const size_t inFrames = source.alen / frameSize;
  const double speed = step / 100.0;
  const auto outFrames = static_cast<size_t>(static_cast<double>(inFrames) / speed);
  if (inFrames < 2 || outFrames == 0) return nullptr;
  auto* out = static_cast<Sint16*>(SDL_malloc(outFrames * frameSize));
  auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
  if (!out || !chunk) {
    SDL_free(out);
    SDL_free(chunk);
    return nullptr;
  }
  const auto sample = [&](size_t frame, size_t c) {
    Sint16 v;  // copied out: abuf need not be aligned
    SDL_memcpy(&v, source.abuf + (frame * channels + c) * sizeof(Sint16), sizeof v);
    return static_cast<double>(v);
  };
  for (size_t f = 0; f < outFrames; ++f) {
    const double at = static_cast<double>(f) * speed;
    const size_t i = std::min(static_cast<size_t>(at), inFrames - 2);
    const double t = std::min(at - static_cast<double>(i), 1.0);
    for (size_t c = 0; c < static_cast<size_t>(channels); ++c) {
      const double a = sample(i, c);
      out[f * channels + c] = static_cast<Sint16>(std::lround(a + (sample(i + 1, c) - a) * t));
    }
  }
  chunk->allocated = 1;  // Mix_FreeChunk frees both with SDL_free
  chunk->abuf = reinterpret_cast<Uint8*>(out);
  chunk->alen = static_cast<Uint32>(outFrames * frameSize);
  chunk->volume = source.volume;
  return chunk;
}

// The tail of `chunk` from `seconds` into it (seconds of the sound at `speed` 1), sharing its
// samples: Mix_FreeChunk frees only the view. Null when that is past the end.
Mix_Chunk* tailOf(const Mix_Chunk& chunk, double seconds, double speed) {
  int rate = 0;
  int channels = 0;
  Uint16 format = 0;
  if (!mix().QuerySpec(&rate, &format, &channels)) return nullptr;
  const auto frameSize = static_cast<Uint32>(channels) * (SDL_AUDIO_BITSIZE(format) / 8);
  const double frames = seconds / speed * rate;
  if (frameSize == 0 || !(frames < static_cast<double>(chunk.alen / frameSize))) return nullptr;
  const Uint32 skip = static_cast<Uint32>(frames) * frameSize;
  Mix_Chunk* view = mix().QuickLoad_RAW(chunk.abuf + skip, chunk.alen - skip);
  if (view) view->volume = chunk.volume;
  return view;
}

}  // namespace

struct SdlMixerState {
  std::unordered_map<std::string, Mix_Chunk*> chunks;
  std::map<int, int> channelOf;  // voice id -> mixer channel
  std::vector<int> voiceOn;      // mixer channel -> voice id, -1 when free
  std::vector<bool> panned;      // the channel carries a panning effect
  std::vector<int> endedUnseen;  // voices found ended when their channel was reused
  std::vector<Mix_Chunk*> tail;  // mixer channel -> the view it plays of a voice begun late
  // Frees the channel's view once the channel no longer plays it.
  void dropTail(size_t channel) {
    if (channel < tail.size() && tail[channel]) {
      mix().FreeChunk(tail[channel]);
      tail[channel] = nullptr;
    }
  }
  Mix_Music* music = nullptr;
  std::string musicBytes;  // the music streams from them while it is loaded
  std::string musicFile;
  bool musicOn = false;
};

SdlMixerAudioBackend::SdlMixerAudioBackend() : _s(std::make_unique<SdlMixerState>()) {}

std::unique_ptr<SdlMixerAudioBackend> SdlMixerAudioBackend::open(std::string& error) {
  if (!mix().error().empty()) {
    error = "SDL2_mixer: " + mix().error();
    return nullptr;
  }
  routeLibraryMessagesToLog();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  mix().Init(MIX_INIT_MP3 | MIX_INIT_OGG);  // WAV needs nothing; a missing codec fails at load
  if (mix().OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    error = Mix_GetError();
    mix().Quit();
    // The audio subsystem stays up: closing it after a failed open can wait 100 ms for SDL's
    // device-watching thread, and this runs before the window opens.
    return nullptr;
  }
  // The mixer stores a channel's pause as the tick it happened at, and tick 0 reads as "not
  // paused": a pause in SDL's first millisecond would be lost.
  while (SDL_GetTicks() == 0) SDL_Delay(1);
  std::unique_ptr<SdlMixerAudioBackend> backend(new SdlMixerAudioBackend());
  const int channels = mix().AllocateChannels(kFirstChannels);
  backend->_s->voiceOn.assign(static_cast<size_t>(channels), -1);
  backend->_s->panned.assign(static_cast<size_t>(channels), false);
  backend->_s->tail.assign(static_cast<size_t>(channels), nullptr);
  return backend;
}

SdlMixerAudioBackend::~SdlMixerAudioBackend() {
  mix().HaltChannel(-1);
  for (size_t ch = 0; ch < _s->tail.size(); ++ch) _s->dropTail(ch);
  mix().HaltMusic();
  if (_s->music) mix().FreeMusic(_s->music);
  for (auto& entry : _s->chunks) mix().FreeChunk(entry.second);
  mix().CloseAudio();
  mix().Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlMixerAudioBackend::preload(const std::string& file, std::string& error) {
  if (_s->chunks.count(file)) return true;
  const FileUtils& files = FileUtils::getInstance();
  if (file.empty() || !files.exists(file)) {
    error = "no such file";
    return false;
  }
  std::string bytes;
  if (files.read(file, std::numeric_limits<size_t>::max(), bytes, &error) != ReadStatus::Ok) {
    return false;
  }
  // Decoded whole, here: the bytes may go.
  Mix_Chunk* chunk =
      mix().LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
  if (!chunk) {
    error = Mix_GetError();
    return false;
  }
  _s->chunks.emplace(file, chunk);
  return true;
}

size_t SdlMixerAudioBackend::cachedCount() const {
  return _s->chunks.size();
}

bool SdlMixerAudioBackend::startVoice(int id, const std::string& file, const VoiceParams& params,
                                      std::string& error) {
  if (!preload(file, error)) return false;
  Mix_Chunk* chunk = _s->chunks[file];
  const int step = pitchStep(params.pitch);
  double speed = 1.0;
  if (step != 100 && step > 0) {
    const std::string key = file + "\n" + std::to_string(step);
    auto it = _s->chunks.find(key);
    if (it == _s->chunks.end()) {
      if (Mix_Chunk* copy = resampled(*chunk, step)) it = _s->chunks.emplace(key, copy).first;
    }
    if (it != _s->chunks.end()) {
      chunk = it->second;
      speed = step / 100.0;
    }
  }
  // A sound begun late plays its tail once; a loop starts over (its phase matters to no one).
  Mix_Chunk* tail = nullptr;
  if (params.startAt > 0.0 && !params.loop) {
    tail = tailOf(*chunk, params.startAt, speed);
    if (!tail) {
      _s->endedUnseen.push_back(id);  // already over
      return true;
    }
    chunk = tail;
  }
  int channel = mix().PlayChannel(-1, chunk, params.loop ? -1 : 0);
  while (channel < 0 && _s->voiceOn.size() < kMaxChannels) {
    const int more = mix().AllocateChannels(static_cast<int>(_s->voiceOn.size()) * 2);
    _s->voiceOn.resize(static_cast<size_t>(more), -1);
    _s->panned.resize(static_cast<size_t>(more), false);
    _s->tail.resize(static_cast<size_t>(more), nullptr);
    channel = mix().PlayChannel(-1, chunk, params.loop ? -1 : 0);
  }
  if (channel < 0) {
    if (tail) mix().FreeChunk(tail);
    error = "every mixer channel is busy";
    return false;
  }
  const auto ch = static_cast<size_t>(channel);
  // The channel was free, so whatever it held before ended by itself.
  if (_s->voiceOn[ch] >= 0) {
    _s->endedUnseen.push_back(_s->voiceOn[ch]);
    _s->channelOf.erase(_s->voiceOn[ch]);
  }
  _s->dropTail(ch);
  _s->tail[ch] = tail;
  _s->voiceOn[ch] = id;
  _s->channelOf[id] = channel;
  mix().Volume(channel, mixerVolume(params.volume));
  if (params.pan != 0.0f || _s->panned[ch]) {
    const float pan = params.pan;
    const auto left = static_cast<Uint8>(pan <= 0.0f ? 255 : 255 * (1.0f - pan));
    const auto right = static_cast<Uint8>(pan >= 0.0f ? 255 : 255 * (1.0f + pan));
    mix().SetPanning(channel, left, right);  // 255/255 takes the effect off again
    _s->panned[ch] = pan != 0.0f;
  }
  return true;
}

void SdlMixerAudioBackend::stopVoice(int id) {
  auto it = _s->channelOf.find(id);
  if (it == _s->channelOf.end()) return;
  const int channel = it->second;
  _s->voiceOn[static_cast<size_t>(channel)] = -1;
  _s->channelOf.erase(it);
  mix().HaltChannel(channel);
  _s->dropTail(static_cast<size_t>(channel));
}

void SdlMixerAudioBackend::pauseVoice(int id) {
  auto it = _s->channelOf.find(id);
  if (it != _s->channelOf.end()) mix().Pause(it->second);
}

void SdlMixerAudioBackend::resumeVoice(int id) {
  auto it = _s->channelOf.find(id);
  if (it != _s->channelOf.end()) mix().Resume(it->second);
}

void SdlMixerAudioBackend::setVoiceVolume(int id, float volume) {
  auto it = _s->channelOf.find(id);
  if (it != _s->channelOf.end()) mix().Volume(it->second, mixerVolume(volume));
}

bool SdlMixerAudioBackend::playMusic(const std::string& file, bool loop, float volume,
                                     std::string& error) {
  mix().HaltMusic();
  _s->musicOn = false;
  if (!_s->music || _s->musicFile != file) {
    if (_s->music) mix().FreeMusic(_s->music);
    _s->music = nullptr;
    _s->musicFile.clear();
    const FileUtils& files = FileUtils::getInstance();
    if (file.empty() || !files.exists(file)) {
      error = "no such file";
      return false;
    }
    if (files.read(file, std::numeric_limits<size_t>::max(), _s->musicBytes, &error) !=
        ReadStatus::Ok) {
      return false;
    }
    _s->music = mix().LoadMUSType_RW(
        SDL_RWFromConstMem(_s->musicBytes.data(), static_cast<int>(_s->musicBytes.size())),
        musicType(file), 1);
    if (!_s->music) {
      error = Mix_GetError();
      return false;
    }
    _s->musicFile = file;
  }
  mix().VolumeMusic(mixerVolume(volume));
  if (mix().PlayMusic(_s->music, loop ? -1 : 1) != 0) {
    error = Mix_GetError();
    return false;
  }
  _s->musicOn = true;
  return true;
}

void SdlMixerAudioBackend::stopMusic() {
  mix().HaltMusic();  // the music stays loaded for the next play
  _s->musicOn = false;
}

void SdlMixerAudioBackend::pauseMusic() {
  if (_s->musicOn) mix().PauseMusic();
}

void SdlMixerAudioBackend::resumeMusic() {
  if (_s->musicOn) mix().ResumeMusic();
}

void SdlMixerAudioBackend::setMusicVolume(float volume) {
  mix().VolumeMusic(mixerVolume(volume));
}

bool SdlMixerAudioBackend::isMusicPlaying() const {
  return _s->musicOn && mix().PlayingMusic() && !mix().PausedMusic();
}

void SdlMixerAudioBackend::update(float, std::vector<int>& ended) {
  ended.insert(ended.end(), _s->endedUnseen.begin(), _s->endedUnseen.end());
  _s->endedUnseen.clear();
  // A paused channel still counts as playing, so only real ends show here.
  for (size_t ch = 0; ch < _s->voiceOn.size(); ++ch) {
    const int id = _s->voiceOn[ch];
    if (id < 0 || mix().Playing(static_cast<int>(ch))) continue;
    ended.push_back(id);
    _s->voiceOn[ch] = -1;
    _s->dropTail(ch);
    _s->channelOf.erase(id);
  }
  if (_s->musicOn && !mix().PlayingMusic()) _s->musicOn = false;
}

}  // namespace engine
