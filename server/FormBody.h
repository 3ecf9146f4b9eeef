#pragma once

// The form-style bodies of the report endpoints, decoded strictly.

#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace hangulserver {

constexpr size_t kMaxFormBytes = 4096;

// "k=v&k2=v2": percent escapes (%XX) and '+' for a space decoded; every pair needs its '=' and
// a non-empty key, every key comes once, the result must be UTF-8 without control characters,
// the body at most kMaxFormBytes. Nothing on failure, with *error saying why.
std::optional<std::map<std::string, std::string>> decodeForm(const std::string& body,
                                                             std::string* error);

}  // namespace hangulserver
