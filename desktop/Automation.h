#pragma once

// What makes a run of `hangul` observable and repeatable: the options applied to the engine,
// the game and the host before launch, the trace fed by every observer, and the script played
// into the frames.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Autoplay.h"
#include "desktop/Options.h"
#include "desktop/Script.h"
#include "desktop/Trace.h"
#include "engine/asset/AssetReader.h"
#include "engine/base/Observers.h"
#include "engine/render/Renderer.h"
#include "host/AppConfig.h"
#include "host/HostBridge.h"

namespace desktop {

class EmbeddedServer;

// How the running loop takes the script's lifecycle and picture commands.
struct LoopControl {
  std::function<void()> enterBackground;
  std::function<void()> enterForeground;
  // Writes the next drawn frame to the file; false when this run draws no pixels.
  std::function<bool(const std::string& path)> screenshot;
};

class Automation {
 public:
  // The host a run with a window and no --host option talks to; without one, such a run
  // gets the recording host too.
  using HostFactory = std::function<std::shared_ptr<host::HostBridge>(const host::AppConfig&)>;

  Automation();
  ~Automation();
  Automation(const Automation&) = delete;
  Automation& operator=(const Automation&) = delete;

  void setWindowedHost(HostFactory factory) { _windowedHost = std::move(factory); }
  // The host every run talks to unless --host options are given, headless or not: a phone's
  // activity, whose answers and calls are its own.
  void setHost(HostFactory factory) { _host = std::move(factory); }
  // The assets come through this reader (a host's packaged assets) instead of a folder;
  // --assets is then refused.
  void setAssetReader(std::shared_ptr<const engine::AssetReader> reader) {
    _assetReader = std::move(reader);
  }

  // Paths, app settings file, host, settings, seed, trace and script, in that order. False
  // with *error naming the file, the key or the option on failure.
  bool setUp(const Options& options, const std::string& defaultAssets, std::string* error);

  // Call before every frame step with the game time it starts from: input and commands due.
  void beforeFrame(double time, const LoopControl& loop);
  // The script takes screenshots, so frames must be drawn for real.
  bool wantsPixels() const;
  // Call after each frame the loop has put on the screen, with what it drew: the times of the
  // first one and of the first one drawing more than a colour go where --first-frame says.
  void framePresented(const engine::RenderStats& frame);
  // The embedded server opens its libraries now, on a thread (see EmbeddedServer); a request
  // before that opens them itself. For a window: once its first frames are on the screen.
  void openServer();
  // The run is over: "quit" ran, --until passed, or the Director ended.
  bool finished(double time) const;

  // The exit line; then the trace is closed. Safe to call twice (the first status counts).
  void exit(int status);

  Trace& trace() { return _trace; }

 private:
  // The server addresses: --server, else the settings file's; "embedded" starts the
  // development server in this process and points the game at it.
  bool chooseServers(const Options& options, std::string* error);
  void attachObservers();
  void detachObservers();
  void run(const ScriptCommand& command, const LoopControl& loop);

  Trace _trace;
  Autoplayer _autoplay;
  HostFactory _windowedHost;
  HostFactory _host;
  std::shared_ptr<const engine::AssetReader> _assetReader;
  std::vector<ScriptCommand> _script;
  size_t _next = 0;
  double _until = -1;
  std::string _firstFrame;  // emptied once both lines are written
  bool _firstFrameWritten = false;
  bool _quit = false;
  bool _exited = false;
  // Touch ids to lift before the next frame (taps).
  std::vector<std::pair<int, std::vector<float>>> _pendingUps;
  struct Drag {
    ScriptCommand command;
    double start = 0;
  };
  std::vector<Drag> _drags;
  engine::ObserverToken _logObserver;
  bool _setUp = false;  // setUp() has finished
  engine::ObserverToken _settingsObserver;
  engine::ObserverToken _sceneListener;
  engine::ObserverToken _audioObserver;
  engine::ObserverToken _httpObserver;
  engine::ObserverToken _hostObserver;
  engine::ObserverToken _answerObserver;
  std::shared_ptr<EmbeddedServer> _server;  // shared: the web build never completes the type
};

}  // namespace desktop
