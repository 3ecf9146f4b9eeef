#include "desktop/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/asset/DataFolder.h"
#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"

namespace desktop {

LogFile::~LogFile() {
  if (_observer) engine::removeLogObserver(_observer);
  if (_fd >= 0) ::close(_fd);
}

bool LogFile::open(const std::string& folder, const std::string& firstLine, std::string* error) {
  _path = folder + engine::datafolder::kLog;
  _oldPath = folder + engine::datafolder::kOldLog;
  if (!engine::FileUtils::makeDirectories(folder) || !reopen()) {
    *error = _path + ": " + std::strerror(errno);
    return false;
  }
  write(firstLine);
  // Called under the log's lock, so lines from any thread arrive whole and in order.
  _observer = engine::addLogObserver([this](const std::string& line) { write(line); });
  return true;
}

bool LogFile::reopen() {
  if (_fd >= 0) ::close(_fd);
  _fd = ::open(_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  return _fd >= 0;
}

void LogFile::write(const std::string& line) {
  if (_fd < 0) return;
  const std::string text = line + "\n";
  struct stat st {};
  if (::fstat(_fd, &st) == 0 && st.st_size > 0 &&
      static_cast<size_t>(st.st_size) + text.size() > _maxBytes) {
    // Where the old one cannot be replaced the log starts afresh in place.
    if (::rename(_path.c_str(), _oldPath.c_str()) != 0) {
      if (::ftruncate(_fd, 0) != 0) return;
    } else if (!reopen()) {
      return;
    }
  }
  // A full disk loses the line: the log must never stop the game.
  const char* at = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(_fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace desktop
