/*
 * Writes a run's events as JSON, one object a line, to a file or standard output. open() picks the
 * destination and the clock; until it succeeds, and after close(), write() does nothing. All three
 * take the same mutex, so lines from several threads do not mix.
 */
#include "desktop/Trace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace desktop {
namespace {
// A log line written from inside write() is dropped, not recursed into.
thread_local bool t_writing = false;
}  // namespace

Trace::~Trace() {
  close();
}

bool Trace::open(const std::string& path, Clock clock, std::string* error) {
  // Called before the lock is taken, since close() locks the same non-recursive mutex. A failed
  // open therefore leaves no trace open at all.
  close();
  std::lock_guard<std::mutex> lock(_mutex);
  _clock = std::move(clock);
  if (path == "-") {
    _file = stdout;
    _owned = false;
    return true;
  }
  _file = std::fopen(path.c_str(), "w");
  if (!_file) {
    if (error) *error = path + ": cannot be written: " + std::strerror(errno);
    return false;
  }
  _owned = true;
  return true;
}

void Trace::write(const char* type, const std::function<void(Writer&)>& fields) {
  // Tested before locking: a nested call on this thread would otherwise lock a mutex it already
  // holds. Other threads have their own flag and wait their turn.
  if (t_writing) return;
  t_writing = true;
  std::lock_guard<std::mutex> lock(_mutex);
  if (!_file) {
    t_writing = false;
    return;
  }
  // Game time rounded to the microsecond keeps lines short and stable.
  const double t = _clock ? std::round(_clock() * 1e6) / 1e6 : 0.0;
  try {
    // The line is built in memory and written only once complete, so running out of memory halfway
    // leaves no broken JSON in the file.
    engine::CheckedStringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("t");
    w.Double(t);
    w.Key("type");
    w.String(type);
    if (fields) fields(w);
    w.EndObject();
    std::fwrite(buffer.GetString(), 1, buffer.GetSize(), _file);
  } catch (const std::bad_alloc&) {
    std::fprintf(_file, "{\"t\":%.6f,\"type\":\"log\",\"text\":\"trace: a %s line dropped, no memory for it\"}",
                 t, type);
  }
  std::fputc('\n', _file);
  std::fflush(_file);
  t_writing = false;
}

void Trace::close() {
  std::lock_guard<std::mutex> lock(_mutex);
  // Standard output is not owned and stays open for the rest of the program.
  if (_file && _owned) std::fclose(_file);
  _file = nullptr;
  _owned = false;
}

}  // namespace desktop
