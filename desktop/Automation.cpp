/*
 * Turns the command-line options into a running game session that can be scripted, traced and
 * stopped. setUp() works in a fixed order: folders before the trace, the configuration before the
 * servers, the host bridge before the observers that attach to it. After that, beforeFrame() feeds
 * scripted and autoplayed touches, framePresented() reports the first frames and finished() tells
 * when the run is over. The observers turn events of the engine, the game and the host into trace
 * lines. exit() writes the last trace line and closes the records; the destructor detaches the
 * observers for runs that never got that far.
 */
#include "desktop/Automation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Classes/app/LearningRecord.h"
#include "Classes/app/Util.h"
#include "Classes/course/GameKorean.h"
#include "Classes/menu/MainScene.h"
#include "desktop/JsonText.h"
#include "desktop/TreeDump.h"
#include "engine/asset/DataFolder.h"
#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/http/HttpClient.h"
#include "engine/platform/Input.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/schedule/Scheduler.h"
#include "engine/store/SettingsStore.h"
#include "host/AppConfig.h"
#include "host/HostBridge.h"
#include "host/recording/RecordingBridge.h"
#ifdef HANGUL_EMBEDDED_SERVER
#include "desktop/EmbeddedServer.h"
#endif

namespace desktop {
namespace {

// Script times are compared with frame times that add 1/60 s at a time.
constexpr double kTimeSlack = 1e-6;

using Writer = Trace::Writer;

void str(Writer& w, const char* key, const std::string& value) {
  w.Key(key);
  jsonString(w, value);
}

// Floats as the shortest text that reads back as the same float.
void number(Writer& w, float value) {
  // JSON has no NaN or infinity; null keeps the trace line parseable.
  if (!std::isfinite(value)) {
    w.Null();
    return;
  }
  // Given to the writer as a double, 0.1f would come out as 0.10000000149011612; the raw text
  // keeps it at 0.1.
  const std::string text = engine::SettingValue::ofFloat(value).toText();
  w.RawValue(text.c_str(), text.size(), rapidjson::kNumberType);
}

// Writes the value alone: the caller must have written the key just before.
void settingValue(Writer& w, const engine::SettingValue& v) {
  switch (v.type) {
    case engine::SettingValue::Type::Bool:
      w.Bool(v.boolValue);
      break;
    case engine::SettingValue::Type::Int:
      w.Int(v.intValue);
      break;
    case engine::SettingValue::Type::Float:
      number(w, v.floatValue);
      break;
    case engine::SettingValue::Type::String:
      jsonString(w, v.stringValue);
      break;
  }
}

// The class name of what a scene shows: its main layer, else the scene itself.
std::string sceneName(engine::Scene* scene) {
  // No scene gives an empty name, so the trace line still has its field.
  if (!scene) return "";
  if (scene->getChildrenCount() > 0) return scene->getChildren().at(0)->getTypeName();
  return scene->getTypeName();
}

// A folder that is not the game's would give a black window and a run that ends well: refused
// before any window opens. Only the app's settings file is asked for, which every built asset
// folder has; a missing course file is the game's to handle (a log line, a default).
bool checkAssetFolder(const std::string& dir, const std::string& named, std::string* error) {
  // stat() follows links, so a link to a folder passes. `named` opens each message and tells the
  // user whether the path came from --assets or is the default one.
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    *error = named + dir + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = named + dir + ": not a folder";
    return false;
  }
  const std::string marker = dir + "/" + host::AppConfig::kAssetPath;
  if (::access(marker.c_str(), R_OK) != 0) {
    *error = named + dir + ": not the game's asset folder (" + host::AppConfig::kAssetPath + ": " +
             std::strerror(errno) + ")";
    return false;
  }
  return true;
}

// False only when the file cannot be opened. An empty file is no failure: it gives an empty text
// and true.
bool readFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

}  // namespace

Automation::Automation() = default;

Automation::~Automation() {
  // The callbacks hold `this`, so they must be gone before the object is. After exit() this is a
  // second pass over ids that have already been reset.
  detachObservers();
}

// Stops at the first step that fails, with the reason in *error. Steps done before it stay in
// effect, so after false the caller should end the run rather than try again with other options.
bool Automation::setUp(const Options& o, const std::string& defaultAssets, std::string* error) {
  engine::FileUtils& files = engine::FileUtils::getInstance();
  // A reader given by the host takes the place of an asset folder. --assets beside it is refused
  // rather than ignored, since the run would not use the folder the user named.
  if (_assetReader) {
    if (!o.assets.empty()) {
      *error = "--assets " + o.assets + ": the host serves the assets";
      return false;
    }
    if (!_assetReader->exists(host::AppConfig::kAssetPath)) {
      *error = std::string("the host's assets are not the game's (no ") +
               host::AppConfig::kAssetPath + ")";
      return false;
    }
    files.setAssetReader(_assetReader);
  } else {
    const std::string assets = o.assets.empty() ? defaultAssets : o.assets;
    if (!checkAssetFolder(assets, o.assets.empty() ? "the asset folder " : "--assets ", error)) {
      return false;
    }
    files.setSearchRoot(assets);
  }
  // Must come before chooseServers(), which places the embedded server's database under the
  // writable path.
  if (!o.dataDir.empty()) {
    if (!engine::FileUtils::makeDirectories(o.dataDir)) {
      *error = "--data-dir " + o.dataDir + ": cannot be created";
      return false;
    }
    files.setWritablePath(o.dataDir);
  }
  // From here on: what the settings file or the app settings file hold wrong is logged while
  // they are read, below.
  if (!o.trace.empty()) {
    // Game time 0 until set-up is done: the Director is not made for a log line.
    if (!_trace.open(
            o.trace,
            [this] { return _setUp ? engine::Director::getInstance()->getTotalTime() : 0.0; },
            error)) {
      return false;
    }
  }
  // Attached here and not in attachObservers(), so that lines logged during the rest of the set-up
  // reach the trace too.
  _logObserver = engine::addLogObserver([this](const std::string& line) {
    _trace.write("log", [&](Writer& w) { str(w, "text", line); });
  });

  // Installed before chooseServers() reads the configuration, so a --server option wins over the
  // addresses in this file.
  if (!o.config.empty()) {
    std::optional<host::AppConfig> config = host::AppConfig::load(o.config, error);
    if (!config) return false;
    host::setAppConfig(std::move(*config));
  }
  if (!chooseServers(o, error)) return false;
  if (o.httpTimeout || !o.caFile.empty()) {
    engine::HttpClient& http = engine::HttpClient::getInstance();
    engine::HttpSettings limits = http.getSettings();
    if (o.httpTimeout) {
      limits.totalTimeout = *o.httpTimeout;
      // Connecting may not take longer than the whole request: with a total of 5, a connect limit
      // of 10 drops to 5 and one of 3 stays.
      limits.connectTimeout = std::min(limits.connectTimeout, *o.httpTimeout);
    }
    limits.caFile = o.caFile;
    http.setSettings(limits);
  }
  const host::AppConfig& config = host::appConfig();

  // The host's own bridge is used unless host options were given. Those need the recording bridge,
  // even in a windowed run, because it is the one that takes them; it also serves headless runs
  // and programs with no windowed bridge.
  if (_host && o.host.empty()) {
    host::setBridge(_host(config));
  } else if (o.headless || !o.host.empty() || !_windowedHost) {
    host::RecordingBridge::Answers answers;
    answers.packageId = config.packageId;
    answers.versionCode = config.versionCode;
    auto recording = std::make_shared<host::RecordingBridge>(answers);
    for (const std::string& option : o.host) {
      if (!recording->setOption(option, error)) return false;
    }
    host::setBridge(recording);
  } else {
    host::setBridge(_windowedHost(config));
  }

  engine::SettingsStore& store = engine::SettingsStore::getInstance();
  for (const std::string& keyValue : o.settings) {
    // Split at the first '=', so a value may hold more of them: "a=b=c" sets a to what parse()
    // makes of "b=c".
    const size_t eq = keyValue.find('=');
    store.set(keyValue.substr(0, eq), engine::SettingValue::parse(keyValue.substr(eq + 1)));
  }
  // Written out now, so that an unwritable file stops the run at its start. The settings observer
  // is attached later, so these values leave no "setting" lines in the trace.
  if (!o.settings.empty() && !store.flush()) {
    *error = "--set: cannot write " + store.file();
    return false;
  }

  if (o.seed) {
    const unsigned seed = *o.seed;
    // A clock that stands still would reseed every sparkle to the same draws (the same card
    // order in every question); like the wall clock it counts whole seconds, of game time.
    engine::setSeedClock([seed] {
      // The cast drops the fraction: with seed 7, a game time of 0.9 gives 7 and 2.5 gives 9.
      return seed + static_cast<unsigned>(engine::Director::getInstance()->getTotalTime());
    });
  }

  if (!o.script.empty()) {
    std::string text;
    if (!readFile(o.script, &text)) {
      *error = o.script + ": cannot be read";
      return false;
    }
    // Parsed whole before the run begins, so a mistake in a late command is reported at once and
    // not minutes into the game.
    if (!parseScript(text, o.script, &_script, error)) return false;
  }
  if (o.until) _until = *o.until;
  _firstFrame = o.firstFrame;
  if (o.startStep) GameKorean::setStartStep(*o.startStep);
  if (o.course) MainScene::setChosenCourse(*o.course);
  if (o.autoplay) _autoplay.start(o.autoplayMistakes, o.seed ? *o.seed : engine::seedClock());

  attachObservers();
  host::setExitHandler([this](int status) { exit(status); });
  _setUp = true;
  return true;
}

// Works on a copy of the configuration and installs it at the end, so a refused address or a
// server that fails to start leaves the installed one as it was.
bool Automation::chooseServers(const Options& o, std::string* error) {
  static const std::string kEmbedded = "embedded";
  host::AppConfig config = host::appConfig();
  if (!o.server.empty()) {
    if (o.server != kEmbedded && !host::isWebAddress(o.server)) {
      *error = "--server " + o.server + ": expected an http(s) address or embedded";
      return false;
    }
    config.initServer = o.server;
    config.reportServer = o.server;
  }
  // Reached by --server embedded, and also by a configuration that names "embedded" for just one
  // of the two addresses.
  if (config.initServer == kEmbedded || config.reportServer == kEmbedded) {
#ifdef HANGUL_EMBEDDED_SERVER
    hangulserver::ServerOptions so;
    // Port 0 asks the system for a free port, so the address can be had from url() only after
    // start().
    so.port = 0;
    so.answersDir = HANGUL_SERVER_ANSWERS;
    so.picturesDir = HANGUL_SERVER_PICTURES;
    so.dbPath =
        engine::FileUtils::getInstance().writablePath() + engine::datafolder::kServerReports;
    so.answer = o.serverAnswer;
    so.answerOption = "--server-answer";
    // Its request lines join the program's log (and the trace) on the main thread.
    so.log = [post = engine::Director::getInstance()->getScheduler()->mainThreadPoster()](
                 const std::string& line) { post([line] { engine::log("%s", line.c_str()); }); };
    // Its address is known at once; it starts while the window opens. A full or read-only
    // data folder must not keep the game from starting: the reports stay in memory.
    so.storeInMemoryOnFailure = true;
    _server = std::make_shared<EmbeddedServer>();
    if (!_server->start(so, HANGUL_SERVER_MODULE, error)) {
      *error = "embedded server: " + *error;
      return false;
    }
    // Each address is replaced only if it asked for the embedded server: a report address on the
    // web stays when only the init address is embedded.
    if (config.initServer == kEmbedded) config.initServer = _server->url();
    if (config.reportServer == kEmbedded) config.reportServer = _server->url();
#else
    *error = "embedded server: this build has none; give a server address (--server URL)";
    return false;
#endif
  }
  host::setAppConfig(std::move(config));
  return true;
}

// Each callback turns one event into one trace line. The ids are kept for detachObservers(), which
// must run before this object goes.
void Automation::attachObservers() {
  _settingsObserver =
      engine::SettingsStore::getInstance().addObserver([this](const engine::SettingsEvent& e) {
        if (e.kind == engine::SettingsEvent::Kind::Flush) {
          _trace.write("flush");
          return;
        }
        _trace.write("setting", [&](Writer& w) {
          str(w, "key", e.key);
          w.Key("value");
          settingValue(w, e.value);
        });
      });
  _sceneListener = engine::Director::getInstance()->addSceneListener([this](engine::Scene* s) {
    _trace.write("scene", [&](Writer& w) { str(w, "scene", sceneName(s)); });
  });
  _answerObserver =
      LearningRecord::getInstance().addAnswerObserver([this](const LearningAnswer& a) {
        _trace.write("answer", [&](Writer& w) {
          w.Key("course");
          w.Int(a.course);
          w.Key("step");
          w.Int(a.step);
          str(w, "activity", a.activity);
          str(w, "item", a.item);
          str(w, "answer", a.answer);
          str(w, "choice", a.choice);
          w.Key("right");
          w.Bool(a.right);
          w.Key("try");
          w.Int(a.attempt);
        });
      });
  GameKorean::setStepObserver([this](int step, const char* activity) {
    _trace.write("step", [&](Writer& w) {
      w.Key("step");
      w.Int(step);
      str(w, "activity", activity);
      w.Key("course");
      w.Int(Util::getInstance()->_courseIndex);
    });
  });
  _audioObserver = engine::Audio::getInstance().addObserver([this](const engine::AudioEvent& e) {
    // An end line has the same fields every time, with -1 or an empty name for what is not known;
    // the "sound" line below leaves absent fields out.
    if (e.op == engine::AudioOp::End) {
      _trace.write("sound-end", [&](Writer& w) {
        w.Key("id");
        w.Int(e.id.value_or(-1));
        str(w, "file", e.file.value_or(""));
      });
      return;
    }
    _trace.write("sound", [&](Writer& w) {
      str(w, "player", engine::toString(e.player));
      str(w, "op", engine::toString(e.op));
      if (e.file) str(w, "file", *e.file);
      if (e.loop) {
        w.Key("loop");
        w.Bool(*e.loop);
      }
      if (e.volume) {
        w.Key("volume");
        number(w, *e.volume);
      }
      if (e.id) {
        w.Key("id");
        w.Int(*e.id);
      }
    });
  });
  _httpObserver = engine::HttpClient::getInstance().addObserver([this](const engine::HttpEvent& e) {
    if (e.kind == engine::HttpEvent::Kind::Request) {
#ifdef HANGUL_EMBEDDED_SERVER
      // A request made before the embedded server listens would be refused: it waits instead.
      if (_server) _server->waitUntilListening();
#endif
      _trace.write("http", [&](Writer& w) {
        str(w, "method", engine::toString(e.method));
        str(w, "url", e.url);
        str(w, "body", e.body);
      });
      return;
    }
    _trace.write("http-done", [&](Writer& w) {
      str(w, "url", e.url);
      w.Key("status");
      w.Int(e.status);
      w.Key("ok");
      w.Bool(e.ok);
      w.Key("bytes");
      w.Uint64(e.bytes);
    });
  });
  // Registered on the bridge setUp() has just chosen. detachObservers() asks for the current
  // bridge again, so it must not be exchanged in between.
  _hostObserver = host::bridge().addCallObserver([this](const host::Call& c) {
    _trace.write("host", [&](Writer& w) {
      str(w, "method", host::methodInfo(c.method).name);
      w.Key("args");
      w.StartArray();
      for (const std::string& a : c.args) jsonString(w, a);
      w.EndArray();
    });
  });
}

// Runs from exit() and again from the destructor, also after a set-up that failed before some
// observers were attached.
void Automation::detachObservers() {
  engine::removeLogObserver(_logObserver);
  engine::SettingsStore::getInstance().removeObserver(_settingsObserver);
  engine::Director::getInstance()->removeSceneListener(_sceneListener);
  engine::Audio::getInstance().removeObserver(_audioObserver);
  engine::HttpClient::getInstance().removeObserver(_httpObserver);
  host::bridge().removeCallObserver(_hostObserver);
  // Reset so that the second pass does not ask for the removal of the same ids again.
  _logObserver = _settingsObserver = _sceneListener = {};
  _audioObserver = _httpObserver = _hostObserver = {};
  host::setExitHandler(nullptr);
  GameKorean::setStepObserver(nullptr);
  // Only a record that was watched: asked for, it would open itself, and a run refused in its
  // set-up would make its file in the default data folder.
  if (_answerObserver) LearningRecord::getInstance().removeAnswerObserver(_answerObserver);
  _answerObserver = {};
}

void Automation::beforeFrame(double time, const LoopControl& loop) {
  // Taps of the previous call are lifted first, so the game sees one frame with the finger down.
  // Commands run last, so a drag begun in this call makes its first move in the next.
  for (const auto& [id, point] : _pendingUps) {
    engine::Input::touchUp(engine::Vec2(point[0], point[1]), id);
  }
  _pendingUps.clear();

  for (auto it = _drags.begin(); it != _drags.end();) {
    // The numbers are start x and y, end x and y, and duration. A drag from (100, 200) to (300,
    // 200) begun at 1.0 and lasting 0.5 is at (200, 200) at time 1.25. A duration of zero jumps to
    // the end and lifts at the first visit.
    const std::vector<float>& n = it->command.numbers;
    const double duration = n[4];
    const double f = duration <= 0 ? 1.0 : std::min(1.0, (time - it->start) / duration);
    const engine::Vec2 at(static_cast<float>(n[0] + (n[2] - n[0]) * f),
                          static_cast<float>(n[1] + (n[3] - n[1]) * f));
    engine::Input::touchMove(at, it->command.touchId);
    if (f >= 1.0) {
      engine::Input::touchUp(at, it->command.touchId);
      it = _drags.erase(it);
    } else {
      ++it;
    }
  }

  // Relies on the script being in time order, as the loop stops at the first command not yet due.
  // Sixty steps of 1/60 may add up to slightly under 1; the slack still runs a command set for 1.0
  // in that frame. Nothing after a quit is run.
  while (_next < _script.size() && _script[_next].time <= time + kTimeSlack && !_quit) {
    run(_script[_next++], loop);
  }
  _autoplay.beforeFrame(time);
}

void Automation::run(const ScriptCommand& c, const LoopControl& loop) {
  using Kind = ScriptCommand::Kind;
  // Reads two numbers from i on, so the parser must have supplied them: one point for tap, down,
  // move and up, two points and a duration for a drag.
  const auto point = [&c](size_t i) { return engine::Vec2(c.numbers[i], c.numbers[i + 1]); };
  switch (c.kind) {
    case Kind::Tap:
      engine::Input::touchDown(point(0), c.touchId);
      _pendingUps.push_back({c.touchId, c.numbers});
      break;
    case Kind::Down:
      engine::Input::touchDown(point(0), c.touchId);
      break;
    case Kind::Move:
      engine::Input::touchMove(point(0), c.touchId);
      break;
    case Kind::Up:
      engine::Input::touchUp(point(0), c.touchId);
      break;
    case Kind::Drag:
      engine::Input::touchDown(point(0), c.touchId);
      // The start is the scripted time, not the frame's, so a late frame does not shift the drag's
      // path in time.
      _drags.push_back({c, c.time});
      break;
    case Kind::Back:
      engine::Input::back();
      break;
    case Kind::Background:
      if (loop.enterBackground) loop.enterBackground();
      break;
    case Kind::Foreground:
      if (loop.enterForeground) loop.enterForeground();
      break;
    case Kind::ResumeHost:
      host::hostResumed();
      break;
    case Kind::Dump:
      writeTreeDump(c.file);
      break;
    case Kind::Screenshot:
      // A loop that cannot take pictures and one that fails to are treated alike: logged, and the
      // script goes on.
      if (!loop.screenshot || !loop.screenshot(c.file)) {
        engine::log("screenshot %s: this run draws no pixels", c.file.c_str());
      }
      break;
    case Kind::Quit:
      _quit = true;
      break;
  }
}

bool Automation::wantsPixels() const {
  for (const ScriptCommand& c : _script) {
    if (c.kind == ScriptCommand::Kind::Screenshot) return true;
  }
  return false;
}

void Automation::framePresented(const engine::RenderStats& frame) {
  if (_firstFrame.empty()) return;
  // steady_clock is CLOCK_MONOTONIC, which a measuring parent process reads too.
  const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
  const bool drawn = frame.shownDrawCalls > 0;
  // One line for the first frame presented and one for the first that draws something. A black
  // first frame gives one line now and one later; a first frame that already draws gives both at
  // once, with the same time.
  const int lines = (_firstFrameWritten ? 0 : 1) + (drawn ? 1 : 0);
  if (lines == 0) return;
  const bool toStdout = _firstFrame == "-";
  // The first write empties what an earlier run left; the second appends, to keep the first line.
  FILE* out = toStdout ? stdout : std::fopen(_firstFrame.c_str(), _firstFrameWritten ? "a" : "w");
  if (out) {
    for (int i = 0; i < lines; ++i) std::fprintf(out, "%lld\n", ns);
    // Standard output on a pipe is buffered in blocks, so without the flush a waiting reader would
    // get the line much later.
    std::fflush(out);
    if (!toStdout) std::fclose(out);
  } else {
    engine::log("--first-frame %s: cannot be written", _firstFrame.c_str());
  }
  _firstFrameWritten = true;
  // An empty name turns the reporting off for the rest of the run.
  if (drawn) _firstFrame.clear();
}

void Automation::openServer() {
#ifdef HANGUL_EMBEDDED_SERVER
  if (_server) _server->open();
#endif
}

// A negative _until means no time limit, and only then does the end of autoplay end the run; with
// a limit, the game goes on until that time.
bool Automation::finished(double time) const {
  return _quit || (_until >= 0 && time >= _until - kTimeSlack) ||
         (_until < 0 && _autoplay.finished()) || engine::Director::getInstance()->isEnded();
}

// Only the first call counts, and its status is the one traced. The exit line goes out before the
// observers are detached and the trace is closed; the embedded server stops last, so what is
// logged while it stops is not traced.
void Automation::exit(int status) {
  if (_exited) return;
  _exited = true;
  _trace.write("exit", [&](Writer& w) {
    w.Key("status");
    w.Int(status);
  });
  detachObservers();
  // What the run answered is on disk before the program ends.
  LearningRecord::getInstance().close();
  _trace.close();
#ifdef HANGUL_EMBEDDED_SERVER
  if (_server) _server->stop();
#endif
}

}  // namespace desktop
