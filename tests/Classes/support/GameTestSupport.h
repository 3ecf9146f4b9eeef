#pragma once

// What game tests share: the built asset folder, a fresh settings file in a temporary folder, a
// fresh shared state, a recording host, virtual audio, and what the store and the players saw.

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/app/Util.h"
#include "engine/asset/FileUtils.h"
#include "engine/audio/Audio.h"
#include "engine/audio/virtual/VirtualAudioBackend.h"
#include "engine/scene/Director.h"
#include "engine/store/SettingsStore.h"
#include "host/HostBridge.h"
#include "host/recording/RecordingBridge.h"

namespace gametest {

class GameState {
 public:
  GameState() {
    char pattern[] = "/tmp/hangul-game-XXXXXX";
    _dir = mkdtemp(pattern);
    engine::FileUtils::getInstance().setSearchRoot(HANGUL_ASSET_DIR);
    engine::FileUtils::getInstance().setWritablePath(_dir);
    store().open(_dir + "/settings.xml");
    _observer = store().addObserver([this](const engine::SettingsEvent& e) {
      events.push_back(e.kind == engine::SettingsEvent::Kind::Flush
                           ? std::string("flush")
                           : e.key + "=" + e.value.toText());
    });
    delete Util::s_player;
    Util::s_player = nullptr;
    bridge = std::make_shared<host::RecordingBridge>();
    host::setBridge(bridge);
    engine::Audio& audio = engine::Audio::getInstance();
    audio.setBackend(std::make_unique<engine::VirtualAudioBackend>());
    _audioObserver = audio.addObserver([this](const engine::AudioEvent& e) {
      if (e.op == engine::AudioOp::End) return;  // calls on the players only
      std::string line = std::string(engine::toString(e.player)) + " " + engine::toString(e.op);
      if (e.file) line += " " + *e.file;
      sounds.push_back(line);
      soundTimes.push_back(engine::Director::getInstance()->getTotalTime());
    });
  }
  ~GameState() {
    store().removeObserver(_observer);
    engine::Audio::getInstance().removeObserver(_audioObserver);
    engine::Audio::getInstance().reset();
    delete Util::s_player;
    Util::s_player = nullptr;
    host::setBridge(nullptr);
    std::string rm = "rm -rf '" + _dir + "'";
    if (system(rm.c_str()) != 0) {
    }
  }
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  static engine::SettingsStore& store() { return engine::SettingsStore::getInstance(); }
  const std::string& dir() const { return _dir; }
  // The settings as the next launch reads them from the file.
  engine::SettingsStore reopened() const { return engine::SettingsStore(_dir + "/settings.xml"); }

  std::shared_ptr<host::RecordingBridge> bridge;
  std::vector<std::string> events;  // "key=value" writes and "flush", in order
  std::vector<std::string> sounds;  // "audio play mobix.mp3", "music pause", ...
  std::vector<double> soundTimes;   // game time of each

 private:
  std::string _dir;
  engine::ObserverToken _observer;
  engine::ObserverToken _audioObserver;
};

}  // namespace gametest
