#pragma once

// The JSON Lines trace of a run: one object a line with the game time "t" and a "type".

#include <rapidjson/writer.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "engine/base/CheckedAllocator.h"

namespace desktop {

class Trace {
 public:
  // Its memory checked: a line of outside data that cannot be had is dropped, not written
  // through a null pointer.
  using Writer = rapidjson::Writer<engine::CheckedStringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                   engine::CheckedAllocator>;
  using Clock = std::function<double()>;

  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // "-" is standard output. False with *error naming the file when it cannot be written.
  bool open(const std::string& path, Clock clock, std::string* error);
  bool isOpen() const { return _file != nullptr; }

  // One line: {"t":..., "type": type, ...fields}; `fields` writes keys and values. Safe from
  // any thread (log lines come from workers too). A line there is no memory for becomes a
  // "log" line saying it was dropped.
  void write(const char* type, const std::function<void(Writer&)>& fields = {});

  // Each line goes out at once, so a run that ends abruptly keeps what it did.
  void close();

 private:
  std::FILE* _file = nullptr;
  bool _owned = false;
  std::mutex _mutex;
  Clock _clock;
};

}  // namespace desktop
