/*
 * Measures outside data before it is used: one scan finds the bracket depth, one check compares a
 * count with its cap.
 */
#include "engine/base/ReadLimits.h"

namespace engine::limits {

int jsonNesting(const std::string& text) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character too, so an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::string overLimit(const char* what, std::size_t count, std::size_t max) {
  if (count <= max) return {};
  return std::string(what) + ": " + std::to_string(count) + ", more than the limit of " +
         std::to_string(max);
}

}  // namespace engine::limits
