/*
 * Cuts a compiler signature down to a short function name and logs it with a formatted reason
 * through warn(). After that line a refusal returns to its caller, while a failed assertion aborts
 * the process.
 */
#include "engine/base/Refuse.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/Log.h"

namespace engine {
namespace detail {
const char* functionName(const char* pretty, char* buffer, unsigned size) {
  // The name ends at the parameter list: the first "(" outside template arguments.
  const char* end = pretty;
  int angle = 0;
  for (; *end; ++end) {
    if (*end == '<') ++angle;
    if (*end == '>' && angle > 0) --angle;
    if (*end == '(' && angle == 0 && end != pretty) break;
  }
  // It starts after the return type: the last space before it outside template arguments.
  const char* begin = pretty;
  // Spaces inside template arguments are skipped, so in "engine::Map<int, long>&
  // engine::{anonymous}::find(int)" the name starts after the "&".
  angle = 0;
  for (const char* p = pretty; p < end; ++p) {
    if (*p == '<') ++angle;
    if (*p == '>' && angle > 0) --angle;
    if (*p == ' ' && angle == 0) begin = p + 1;
  }
  // Order matters: each prefix is stripped once, the outer one first, so
  // "engine::{anonymous}::find" becomes "find".
  for (const char* prefix : {"engine::", "{anonymous}::"}) {
    const size_t n = std::strlen(prefix);
    if (std::strncmp(begin, prefix, n) == 0) begin += n;
  }
  const auto length = static_cast<unsigned>(end - begin);
  // Longer names are cut to leave room for the terminator: a 256-byte buffer keeps 255 characters.
  // size must be at least 1, since size - 1 would wrap at 0.
  const unsigned n = length < size - 1 ? length : size - 1;
  std::memcpy(buffer, begin, n);
  buffer[n] = '\0';
  return buffer;
}

void refuse(const char* prettyFunction, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string why = vformat(format, args);
  va_end(args);
  char name[256];
  warn("%s: %s", functionName(prettyFunction, name, sizeof name), why.c_str());
}

void assertionFailed(const char* prettyFunction, const char* condition, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string why = vformat(format, args);
  va_end(args);
  char name[256];
  warn("%s: assertion failed (%s): %s", functionName(prettyFunction, name, sizeof name), condition,
      why.c_str());
  std::abort();
}

}  // namespace detail
}  // namespace engine
