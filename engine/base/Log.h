#pragma once

#include <cstdarg>
#include <functional>
#include <string>

#include "engine/base/Observers.h"

namespace engine {

// How much a line matters. Info is the running commentary: the game's own lines and what the
// engine did. A Warning is for whoever runs the program: a call refused, a file that cannot be
// used or saved, a device or window that will not open.
enum class LogLevel { Info, Warning };

// printf-style log lines, to standard error and the observers. Safe from any thread.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text a printf-style format and its arguments make (for wrappers that take their own).
std::string vformat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Observers see every line without its newline (the desktop trace, tests). Called on the
// thread that logged, under the log's lock: keep them short and do not log from them.
using LogObserver = std::function<void(const std::string& line)>;
ObserverToken addLogObserver(LogObserver observer);
void removeLogObserver(ObserverToken token);

// Tests silence standard error without losing observers.
void setLogToStderr(bool enabled);
// The least level that reaches standard error (default Info: every line). The desktop program
// keeps its log in a file and shows only the warnings unless asked to be verbose.
void setStderrLevel(LogLevel least);

}  // namespace engine
