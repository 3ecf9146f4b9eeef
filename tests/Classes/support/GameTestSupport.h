#pragma once

// What game tests share: a fresh settings file in a temporary folder, a fresh shared state, a
// recording host, and the writes and flushes the store saw.

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "Classes/app/Util.h"
#include "engine/store/SettingsStore.h"
#include "host/HostBridge.h"
#include "host/recording/RecordingBridge.h"

namespace gametest {

class GameState {
 public:
  GameState() {
    char pattern[] = "/tmp/hangul-game-XXXXXX";
    _dir = mkdtemp(pattern);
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
  }
  ~GameState() {
    store().removeObserver(_observer);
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

 private:
  std::string _dir;
  int _observer = 0;
};

}  // namespace gametest
