#pragma once

// The program's log in its data folder: every line of the engine's log (the game's own lines,
// the engine's warnings, SDL's and ALSA's messages) goes to hangul.log, one run after another.
// Past a size it becomes hangul.log.1, replacing the one before, so the two together never
// hold much more than twice that size.

#include <cstddef>
#include <string>

#include "engine/base/Observers.h"

namespace desktop {

class LogFile {
 public:
  static constexpr size_t kMaxBytes = 1 << 20;

  explicit LogFile(size_t maxBytes = kMaxBytes) : _maxBytes(maxBytes) {}
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Starts writing to `folder` (ending in '/'), beginning with a line that marks the run.
  // False with *error naming the file and the reason when it cannot be opened.
  bool open(const std::string& folder, const std::string& firstLine, std::string* error);

 private:
  void write(const std::string& line);
  bool reopen();

  size_t _maxBytes;
  std::string _path;
  std::string _oldPath;
  int _fd = -1;
  engine::ObserverToken _observer;
};

}  // namespace desktop
