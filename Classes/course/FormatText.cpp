/*
 * Formats printf-style arguments into a std::string by handing the argument list to
 * engine::vformat.
 */
#include "Classes/course/FormatText.h"

#include <cstdarg>

#include "engine/base/Log.h"

std::string formatText(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::string out = engine::vformat(pattern, args);
  va_end(args);
  return out;
}
