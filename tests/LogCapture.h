/*
 * Registers a log observer on construction that appends each line to a list, which tests then
 * query under the same mutex until destruction unregisters it.
 */
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Log.h"

// Collects the engine's log lines while it lives, keeping them off standard error.
class LogCapture {
 public:
  LogCapture() {
    engine::setLogToStderr(false);
    _id = engine::addLogObserver([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(_mutex);
      _lines.push_back(line);
    });
  }
  ~LogCapture() {
    engine::removeLogObserver(_id);
    engine::setLogToStderr(true);
  }
  // The registered observer holds this object's address, so a copy would not receive lines itself.
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Returns a copy, so the caller can walk it unlocked while logging goes on.
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines;
  }
  // Lines that contain every one of the words.
  size_t count(std::initializer_list<std::string> words) const {
    std::lock_guard<std::mutex> lock(_mutex);
    // Words match as substrings in any order; an empty word list counts every line.
    return static_cast<size_t>(std::count_if(_lines.begin(), _lines.end(), [&](const auto& l) {
      return std::all_of(words.begin(), words.end(),
                         [&](const std::string& w) { return l.find(w) != std::string::npos; });
    }));
  }
  void clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.clear();
  }

 private:
  mutable std::mutex _mutex;
  std::vector<std::string> _lines;
  engine::ObserverToken _id;
};
