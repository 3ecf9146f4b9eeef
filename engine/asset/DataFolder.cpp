/*
 * Decides whether a name chosen by outside data may be used in the writable folder, answering with
 * the reason for refusal or null. refusedName makes its character checks first, then asks isKept
 * and isTemporary, which both compare in lower case.
 */
#include "engine/asset/DataFolder.h"

#include <algorithm>
#include <cctype>

namespace engine::datafolder {
namespace {

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

bool isKept(const std::string& name) {
  static const char* const kKept[] = {kSettings, kServerReports, kLearningRecord, kLog, kOldLog};
  static const char* const kBeside[] = {"", "-wal", "-shm", "-journal", ".corrupt"};
  const std::string lower = lowered(name);
  for (const char* kept : kKept) {
    for (const char* beside : kBeside) {
      if (lower == std::string(kept) + beside) return true;
    }
  }
  return false;
}

namespace {

// Digits must follow the last ".tmp" up to the end: "a.png.TMP812" matches, "a.tmp" and
// "a.tmp8.png" do not.
bool isTemporary(const std::string& name) {
  const size_t tmp = lowered(name).rfind(".tmp");
  if (tmp == std::string::npos || tmp + 4 == name.size()) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(tmp + 4), name.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

const char* refusedName(const std::string& name) {
  if (name.empty()) return "an empty name";
  if (name[0] == '.') return "a leading dot";
  for (const char c : name) {
    if (c == '/' || c == '\\') return "a path separator";
    if (c == '\0') return "a NUL";
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and pass
    // for control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "a control character";
  }
  if (isKept(name)) return "the name of a file the program keeps there";
  if (isTemporary(name)) return "the name of a temporary file";
  return nullptr;
}

}  // namespace engine::datafolder
