#pragma once

#include <cstdarg>
#include <functional>
#include <string>

#include "engine/base/Observers.h"

namespace engine {

// printf-style log line to standard error. Safe from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text a printf-style format and its arguments make (for wrappers that take their own).
std::string vformat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Observers see every line without its newline (the desktop trace, tests). Called on the
// thread that logged, under the log's lock: keep them short and do not log from them.
using LogObserver = std::function<void(const std::string& line)>;
ObserverToken addLogObserver(LogObserver observer);
void removeLogObserver(ObserverToken token);

// Tests silence standard error without losing observers.
void setLogToStderr(bool enabled);

}  // namespace engine
