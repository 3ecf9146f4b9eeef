#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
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

// Standard error into an unnamed temporary file while it lives.
class StderrCapture {
 public:
  StderrCapture() : _file(std::tmpfile()), _saved(::dup(2)) {
    std::fflush(stderr);
    ::dup2(fileno(_file), 2);
  }
  ~StderrCapture() {
    restore();
    std::fclose(_file);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // What was written; standard error is back in place from then on.
  std::string text() {
    restore();
    std::string out;
    std::rewind(_file);
    for (int c; (c = std::fgetc(_file)) != EOF;) out += static_cast<char>(c);
    return out;
  }

 private:
  void restore() {
    if (_saved < 0) return;
    std::fflush(stderr);
    ::dup2(_saved, 2);
    ::close(_saved);
    _saved = -1;
  }
  FILE* _file;
  int _saved;
};
