/*
 * Plays the host from a set of stored answers, which setOption fills in from text one key at a
 * time. Each invoke first records the call, then answers from the store, or with nothing when the
 * method is marked missing. A rejected option leaves the stored answers as they were.
 */
#include "host/recording/RecordingBridge.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace host {
namespace {

bool parseFlag(const std::string& value, bool* out) {
  if (value == "1" || value == "true") {
    *out = true;
  } else if (value == "0" || value == "false") {
    *out = false;
  } else {
    return false;
  }
  return true;
}

// Accepts a value only when strtol consumes all of it: "12" passes, "12x" stops at 'x' and fails.
// errno catches what overflows long, the range check what fits long but not int.
bool parseInt(const std::string& value, int* out) {
  if (value.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(value.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

bool RecordingBridge::setOption(const std::string& keyValue, std::string* error) {
  // Only the first '=' splits, so a value may itself contain '='.
  const size_t eq = keyValue.find('=');
  const std::string key = keyValue.substr(0, eq);
  const std::string value = eq == std::string::npos ? std::string() : keyValue.substr(eq + 1);
  auto fail = [&](const char* what) {
    if (error) *error = "--host " + keyValue + ": " + what;
    return false;
  };
  if (eq == std::string::npos) return fail("expected KEY=VALUE");
  if (key == "wifi") {
    if (!parseFlag(value, &_answers.wifi)) return fail("wifi takes 0 or 1");
  } else if (key == "network") {
    if (!parseFlag(value, &_answers.network)) return fail("network takes 0 or 1");
  } else if (key == "version-code") {
    if (!parseInt(value, &_answers.versionCode)) return fail("version-code takes an integer");
  } else if (key == "package") {
    _answers.packageId = value;
  } else if (key == "missing") {
    const std::optional<Method> m = methodByName(value);
    if (!m) return fail("unknown host method");
    // Repeated "missing" options add up; none of them removes a method again.
    _answers.missing.insert(*m);
  } else {
    return fail("unknown key (wifi, network, version-code, package, missing)");
  }
  return true;
}

std::optional<Answer> RecordingBridge::invoke(const Call& call) {
  // Recorded before the missing check, so calls to missing methods show up in the list too.
  _calls.push_back(call);
  if (_answers.missing.count(call.method)) return std::nullopt;
  switch (call.method) {
    case Method::IsWifiConnected:
      return Answer(_answers.wifi);
    case Method::IsNetWorkConnected:
      return Answer(_answers.network);
    case Method::GetVersionCode:
      return Answer(_answers.versionCode);
    case Method::GetPackageID:
      return Answer(_answers.packageId);
    // Void methods succeed with an empty answer, which differs from the nullopt of a missing
    // method.
    default:
      return Answer(std::monostate{});
  }
}

}  // namespace host
