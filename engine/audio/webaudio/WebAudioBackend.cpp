/*
 * Plays sounds through the browser's AudioContext while counting on its own when they end. The C++
 * side gives each file a number, asks the page to decode it on first use and sends play and
 * control calls by voice number. The page keeps its own record of each voice and starts it when
 * both the voice and its buffer are there. Decode results return through
 * hangul_web_audio_decoded() to the live backend, and from then on update() counts the position of
 * voices using that file.
 */
#include "engine/audio/webaudio/WebAudioBackend.h"

#include <emscripten.h>

#include <map>

#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"

namespace engine {

// The page side: one AudioContext, decoded buffers by file number, playing sources by voice
// number (the music is voice 0; the players' ids start at 1).
// clang-format off
EM_JS(void, hangul_audio_open, (), {
  var A = Module.hangulAudio = {buffers: {}, voices: {}};
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return;
  A.ctx = new Context();
  var wake = function() { if (A.ctx.state !== "running") A.ctx.resume(); };
  ["pointerdown", "touchend", "keydown"].forEach(function(type) {
    // The capture phase sees the event before the page's elements can stop it from bubbling.
    window.addEventListener(type, wake, true);
  });
  A.start = function(v) {
    var buffer = A.buffers[v.file];
    // Harmless to call at any time: a voice without its buffer is started later by the decode
    // callback, and a paused one by resume.
    if (!buffer || v.source || v.paused) return;
    var source = A.ctx.createBufferSource();
    source.buffer = buffer;
    source.loop = v.loop;
    source.playbackRate.value = v.pitch;
    v.gain = A.ctx.createGain();
    v.gain.gain.value = v.volume;
    var last = v.gain;
    // Without a panner, or with pan at 0, the gain node feeds the output directly.
    if (A.ctx.createStereoPanner && v.pan !== 0) {
      var panner = A.ctx.createStereoPanner();
      panner.pan.value = v.pan;
      v.gain.connect(panner);
      last = panner;
    }
    source.connect(v.gain);
    last.connect(A.ctx.destination);
    // The offset saved by A.halt counts whole passes of a loop, so 5 s into a 2 s sound starts
    // again at 1 s.
    var offset = v.offset % buffer.duration;
    source.start(0, offset);
    v.source = source;
    // Dated back so that A.halt can work out the offset from the clock alone. Starting at offset 1
    // with pitch 2 at time 10 gives 9.5; a halt at time 11 then finds (11 - 9.5) * 2 = 3, the
    // first 1 plus 2 played.
    v.startedAt = A.ctx.currentTime - offset / v.pitch;
  };
  A.halt = function(v) {
    if (!v.source) return;
    v.offset = (A.ctx.currentTime - v.startedAt) * v.pitch;
    try { v.source.stop(); } catch (e) {}
    v.source.disconnect();
    // A buffer source can be started only once, so A.start makes a new one on resume, and only
    // when this is null.
    v.source = null;
  };
});

// Reports a length in seconds, or -1 for failure. With no context or an unreadable file the report
// comes before this call returns; otherwise it comes later. The bytes are sliced into their own
// buffer because decodeAudioData detaches the one it is given, which may be shared.
EM_JS(void, hangul_audio_decode, (int file, const char* path), {
  var A = Module.hangulAudio;
  var done = function(seconds) { Module._hangul_web_audio_decoded(file, seconds); };
  if (!A.ctx) { done(-1); return; }
  var bytes;
  try { bytes = FS.readFile(UTF8ToString(path)); } catch (e) { done(-1); return; }
  A.ctx.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length),
    function(buffer) {
      A.buffers[file] = buffer;
      // Voices asked for while the file was decoding have been waiting for this buffer.
      for (var id in A.voices) {
        if (A.voices[id].file === file) A.start(A.voices[id]);
      }
      done(buffer.duration);
    },
    function() { done(-1); });
});

// A voice already under this number is halted first, since its source would otherwise play on with
// nothing left to stop it. The new record is stored even when the buffer is not ready, so the
// decode callback can find it.
EM_JS(void, hangul_audio_play, (int voice, int file, int loop, float volume, float pitch, float pan), {
  var A = Module.hangulAudio;
  if (!A.ctx) return;
  if (A.voices[voice]) A.halt(A.voices[voice]);
  var v = {file: file, loop: !!loop, volume: volume, pitch: pitch > 0 ? pitch : 1, pan: pan,
           offset: 0, paused: false, source: null};
  A.voices[voice] = v;
  A.start(v);
});

// Pausing goes through A.halt, which saves the offset that resuming starts from. A volume set
// before the source exists is kept in the record and applied by A.start.
EM_JS(void, hangul_audio_control, (int voice, int what, float value), {
  var A = Module.hangulAudio;
  var v = A.voices[voice];
  if (!v) return;
  if (what === 0) { A.halt(v); delete A.voices[voice]; }
  else if (what === 1) { A.halt(v); v.paused = true; }
  else if (what === 2) { v.paused = false; A.start(v); }
  else if (what === 3) { v.volume = value; if (v.gain) v.gain.gain.value = value; }
});
// clang-format on

namespace {

// The backend the page's decode callbacks reach; a callback after it is gone finds none.
WebAudioBackend* g_live = nullptr;

// The same numbers are written out in hangul_audio_control, so the two must change together.
enum Control { kStop = 0, kPause = 1, kResume = 2, kVolume = 3 };
constexpr int kMusicVoice = 0;

}  // namespace

struct WebAudioState {
  struct File {
    int number = 0;
    double seconds = 0;  // decoded length; 0 until decoded
    bool decoded = false;
    bool failed = false;
  };
  struct Voice {
    // The full path, which is the key into files.
    std::string file;
    double position = 0;  // seconds into the sound, advanced by update()
    float pitch = 1;
    bool loop = false;
    bool paused = false;
  };
  std::map<std::string, File> files;  // by full path
  std::map<int, Voice> voices;
  bool musicOn = false;  // started and not stopped, paused or ended
  Voice music;
  // Set by the first successful playMusic(), so resumeMusic() does nothing before it.
  bool hasMusic = false;
  // Entries in files are never erased, so a number always means the same file to the page.
  int nextFile = 1;
};

WebAudioBackend::WebAudioBackend() : _s(std::make_unique<WebAudioState>()) {
  hangul_audio_open();
  g_live = this;
}

WebAudioBackend::~WebAudioBackend() {
  // A newer backend may have taken over the callbacks, so only this one's own registration is
  // cleared.
  if (g_live == this) g_live = nullptr;
  // The page's sources do not stop when the C++ object goes, so each is stopped by number.
  for (const auto& [id, voice] : _s->voices) hangul_audio_control(id, kStop, 0);
  hangul_audio_control(kMusicVoice, kStop, 0);
}

namespace {

// The file's number for the page, decoding it on first use. False when it is not there.
bool fileFor(WebAudioState& s, const std::string& file, int* number, std::string* path,
             std::string& error) {
  FileUtils& files = FileUtils::getInstance();
  *path = files.fullPath(file);
  if (path->empty() || !files.exists(file)) {
    error = "no such file";
    return false;
  }
  auto it = s.files.find(*path);
  if (it == s.files.end()) {
    // Entered before the decode call, because a failure can be reported during that call and
    // decoded() must find the number.
    it = s.files.emplace(*path, WebAudioState::File{s.nextFile++}).first;
    hangul_audio_decode(it->second.number, path->c_str());
  }
  // Checked after the decode request, so an immediate failure is caught on first use too. Failures
  // are remembered, and the file is not tried again.
  if (it->second.failed) {
    error = "not a sound the browser decodes";
    return false;
  }
  *number = it->second.number;
  return true;
}

}  // namespace

bool WebAudioBackend::startVoice(int id, const std::string& file, const VoiceParams& params,
                                 std::string& error) {
  int number = 0;
  std::string path;
  // Success means only that the file exists and has not failed so far. If decoding fails later,
  // update() ends the voice.
  if (!fileFor(*_s, file, &number, &path, error)) return false;
  WebAudioState::Voice voice;
  voice.file = path;
  // The page replaces such a pitch with 1 as well; both sides must agree or the counted end would
  // drift from the sound.
  voice.pitch = params.pitch > 0 ? params.pitch : 1.0f;
  voice.loop = params.loop;
  _s->voices[id] = voice;
  hangul_audio_play(id, number, params.loop ? 1 : 0, clampVolume(params.volume), voice.pitch,
                    params.pan);
  return true;
}

void WebAudioBackend::stopVoice(int id) {
  if (_s->voices.erase(id)) hangul_audio_control(id, kStop, 0);
}

void WebAudioBackend::pauseVoice(int id) {
  auto it = _s->voices.find(id);
  // Only a real change of state is passed on to the page.
  if (it == _s->voices.end() || it->second.paused) return;
  it->second.paused = true;
  hangul_audio_control(id, kPause, 0);
}

void WebAudioBackend::resumeVoice(int id) {
  auto it = _s->voices.find(id);
  if (it == _s->voices.end() || !it->second.paused) return;
  it->second.paused = false;
  hangul_audio_control(id, kResume, 0);
}

void WebAudioBackend::setVoiceVolume(int id, float volume) {
  if (_s->voices.count(id)) hangul_audio_control(id, kVolume, clampVolume(volume));
}

bool WebAudioBackend::playMusic(const std::string& file, bool loop, float volume,
                                std::string& error) {
  int number = 0;
  std::string path;
  // Returns before anything is changed, so music already playing carries on when the new file
  // fails.
  if (!fileFor(*_s, file, &number, &path, error)) return false;
  _s->music = WebAudioState::Voice{path, 0, 1, loop, false};
  _s->hasMusic = true;
  _s->musicOn = true;
  hangul_audio_play(kMusicVoice, number, loop ? 1 : 0, clampVolume(volume), 1, 0);
  return true;
}

void WebAudioBackend::stopMusic() {
  _s->musicOn = false;
  _s->music.position = 0;
  hangul_audio_control(kMusicVoice, kStop, 0);
}

void WebAudioBackend::pauseMusic() {
  // Music that has stopped or ended cannot be paused, so a later resume does not bring it back.
  if (!_s->musicOn) return;
  _s->musicOn = false;
  _s->music.paused = true;
  hangul_audio_control(kMusicVoice, kPause, 0);
}

void WebAudioBackend::resumeMusic() {
  if (!_s->hasMusic || !_s->music.paused) return;
  _s->music.paused = false;
  _s->musicOn = true;
  hangul_audio_control(kMusicVoice, kResume, 0);
}

void WebAudioBackend::setMusicVolume(float volume) {
  hangul_audio_control(kMusicVoice, kVolume, clampVolume(volume));
}

bool WebAudioBackend::isMusicPlaying() const {
  return _s->musicOn;
}

void WebAudioBackend::update(float dt, std::vector<int>& ended) {
  for (auto it = _s->voices.begin(); it != _s->voices.end();) {
    WebAudioState::Voice& v = it->second;
    const WebAudioState::File& f = _s->files[v.file];
    bool over = f.failed;
    // Counting waits for the decode, because the page cannot start the voice sooner.
    if (!over && f.decoded && !v.paused) {
      // At pitch 2 a 0.5 s sound is over after 0.25 s of updates.
      v.position += static_cast<double>(dt) * v.pitch;
      over = !v.loop && v.position >= f.seconds;
    }
    if (over) {
      // Needed after a natural end too: it removes the page's record of the voice.
      hangul_audio_control(it->first, kStop, 0);
      ended.push_back(it->first);
      it = _s->voices.erase(it);
    } else {
      ++it;
    }
  }
  // Looping music has no end to watch for, so its position is not counted.
  if (_s->musicOn && !_s->music.loop) {
    const WebAudioState::File& f = _s->files[_s->music.file];
    if (f.failed) {
      _s->musicOn = false;
    } else if (f.decoded) {
      _s->music.position += static_cast<double>(dt);
      if (_s->music.position >= f.seconds) _s->musicOn = false;
    }
  }
}

void WebAudioBackend::decoded(int file, double seconds) {
  // The map is keyed by path while the page knows only numbers, hence the search.
  for (auto& [path, f] : _s->files) {
    if (f.number != file) continue;
    // A length of 0 counts as decoded, so such a voice ends at its next unpaused update() unless
    // it loops.
    f.decoded = seconds >= 0;
    f.failed = seconds < 0;
    f.seconds = seconds < 0 ? 0 : seconds;
    if (f.failed) warn("audio: %s: not a sound the browser decodes", path.c_str());
  }
}

}  // namespace engine

// C linkage and the keep-alive mark give the page a plain exported name to call as
// Module._hangul_web_audio_decoded.
extern "C" EMSCRIPTEN_KEEPALIVE void hangul_web_audio_decoded(int file, double seconds) {
  if (engine::g_live) engine::g_live->decoded(file, seconds);
}
