#include "Classes/net/Parameter.h"

#include <cstdio>

#include "Classes/app/Settings.h"
#include "engine/base/Log.h"

namespace {

template <typename T>
std::string format(const char* pattern, T value) {
  char text[512];
  std::snprintf(text, sizeof(text), pattern, value);
  return text;
}

}  // namespace

void Parameter::putData(const std::string& key, const std::string& value) {
  _data.emplace(key, value);
}

void Parameter::putData(const std::string& key, int value) { putData(key, format("%d", value)); }

void Parameter::putData(const std::string& key, float value) {
  putData(key, format("%f", static_cast<double>(value)));
}

void Parameter::putData(const std::string& key, long value) { putData(key, format("%ld", value)); }

void Parameter::putData(const std::string& key, double value) {
  putData(key, format("%lf", value));
}

std::string Parameter::makeParameters() const {
  std::string body;
  for (const auto& [key, value] : _data) body += key + "=" + value + "&";
  body += "language=";
  body += settings::isKorean(settings::kIsKoreanDefault) ? "korean" : "english";
  engine::log("____ %s, Make Parametar :: %s", "makeParameters", body.c_str());
  return body;
}
