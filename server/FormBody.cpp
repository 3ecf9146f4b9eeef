/*
 * Turns a form body into a map in one pass: cut at '&', split at the first '=', decode both
 * halves, check the decoded text, insert. The first thing wrong ends the decode, so a caller gets
 * the complete map or nothing. The text check has to follow the decoding, because escapes can
 * produce any byte.
 */
#include "server/FormBody.h"

namespace hangulserver {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool percentDecode(const std::string& in, std::string* out) {
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      *out += ' ';
    } else if (c == '%') {
      // Both digits must lie inside the input: for "%41" i + 2 is 2 and the size 3, giving 4 * 16
      // + 1 = 'A', while "%4" fails. A bad first digit makes lo -1 as well, so one test covers
      // both.
      const int hi = i + 2 < in.size() ? hexDigit(in[i + 1]) : -1;
      const int lo = hi >= 0 ? hexDigit(in[i + 2]) : -1;
      if (lo < 0) return false;
      *out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      *out += c;
    }
  }
  return true;
}

// Well-formed UTF-8 (no overlong forms, no surrogates) and no control characters.
bool cleanText(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7f) return false;
    if (b < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    unsigned cp = 0;
    if (b >= 0xc2 && b <= 0xdf) {
      extra = 1;
      cp = b & 0x1f;
    } else if (b >= 0xe0 && b <= 0xef) {
      extra = 2;
      cp = b & 0x0f;
    } else if (b >= 0xf0 && b <= 0xf4) {
      extra = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<size_t>(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xc0) != 0x80) return false;
      // Each continuation byte adds six bits: ED 95 9C goes 0x0D, 0x355, 0xD55C.
      cp = (cp << 6) | (c & 0x3f);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0x80 && cp <= 0x9f)) {
      return false;
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

}  // namespace

std::optional<std::map<std::string, std::string>> decodeForm(const std::string& body,
                                                             std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
  };
  if (body.size() > kMaxFormBytes) return fail("body larger than 4 KiB");
  if (body.empty()) return fail("empty body");
  std::map<std::string, std::string> fields;
  size_t start = 0;
  // With "<=" a trailing '&' still yields one last, empty pair, which is refused for want of '='.
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const size_t eq = pair.find('=');
    if (eq == std::string::npos) return fail("a pair without '='");
    std::string key;
    std::string value;
    // Decoding comes after the splitting, so %26 and %3D are data and not separators.
    if (!percentDecode(pair.substr(0, eq), &key) || !percentDecode(pair.substr(eq + 1), &value)) {
      return fail("a bad percent escape");
    }
    if (key.empty()) return fail("an empty key");
    if (!cleanText(key) || !cleanText(value)) return fail("not clean UTF-8 text");
    // emplace leaves an existing entry alone, so a repeated key is refused and not overwritten.
    if (!fields.emplace(key, value).second) return fail("key \"" + key + "\" given twice");
    start = end + 1;
  }
  return fields;
}

}  // namespace hangulserver
