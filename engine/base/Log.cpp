/*
 * Turns printf-style calls into finished lines and passes them to standard error and the
 * observers. The text is formatted before the lock is taken; write() then holds the single mutex
 * that also guards the observer list and the standard error settings. The level filters standard
 * error only.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {

struct LogState {
  std::mutex mutex;
  ObserverList<const std::string&> observers;
  bool toStderr = true;
  LogLevel stderrLeast = LogLevel::Info;
};

LogState& state() {
  // Built on first use, so logging also works while other files' statics are still being
  // constructed.
  static LogState s;
  return s;
}

}  // namespace

std::string vformat(const char* format, va_list args) {
  va_list copy;
  // Measuring uses up a va_list, and args is still needed for the real pass.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A formatting error (negative) and empty text both give an empty string. For "%d" with 42, n is
  // 2 and the buffer 3, the extra byte holding the terminator.
  if (n <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(n) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<size_t>(n));
}

namespace {

void write(LogLevel level, std::string line) {
  while (!line.empty() && line.back() == '\n') line.pop_back();
  LogState& s = state();
  // Not recursive: an observer that adds or removes observers here would lock the same mutex
  // twice.
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.toStderr && level >= s.stderrLeast) std::fprintf(stderr, "%s\n", line.c_str());
  s.observers.notify(line);
}

}  // namespace

void log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write(LogLevel::Info, vformat(format, args));
  va_end(args);
}

void warn(const char* format, ...) {
  va_list args;
  va_start(args, format);
  write(LogLevel::Warning, vformat(format, args));
  va_end(args);
}

ObserverToken addLogObserver(LogObserver observer) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.observers.add(std::move(observer));
}

void removeLogObserver(ObserverToken token) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.observers.remove(token);
}

void setLogToStderr(bool enabled) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.toStderr = enabled;
}

void setStderrLevel(LogLevel least) {
  LogState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.stderrLeast = least;
}

}  // namespace engine
