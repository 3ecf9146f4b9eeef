#include "Classes/net/Parameter.h"

#include <cstdio>

#include "Classes/app/Settings.h"
#include "engine/base/Log.h"

void Parameter::putData(const std::string& key, const std::string& value) {
  // emplace leaves an existing entry untouched: putting a=1 and then a=2 keeps a=1.
  _data.emplace(key, value);
}

void Parameter::putData(const std::string& key, int value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d", value);
  putData(key, std::string(text));
}

void Parameter::putData(const std::string& key, float value) {
  putData(key, static_cast<double>(value));
}

void Parameter::putData(const std::string& key, long value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%ld", value);
  putData(key, std::string(text));
}

void Parameter::putData(const std::string& key, double value) {
  // "%f" of a large double needs more than 300 characters.
  const int n = std::snprintf(nullptr, 0, "%lf", value);
  // The extra character holds the terminator snprintf writes, and the resize drops it again: 1.5
  // prints as "1.500000", so n is 8 and the buffer 9.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%lf", value);
  text.resize(static_cast<size_t>(n));
  putData(key, text);
}

namespace {

// application/x-www-form-urlencoded: letters, digits and "*-._" as they are, a space as "+",
// every other byte as %XX. Text of those characters alone (every package name, number and
// language the game sends) comes out unchanged.
std::string formEncoded(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alnum || c == '*' || c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

}  // namespace

std::string Parameter::makeParameters() const {
  std::string body;
  for (const auto& [key, value] : _data) body += formEncoded(key) + "=" + formEncoded(value) + "&";
  body += "language=";
  body += settings::isKorean(settings::kIsKoreanDefault) ? "korean" : "english";
  engine::log("____ %s, Make Parametar :: %s", "makeParameters", body.c_str());
  return body;
}
