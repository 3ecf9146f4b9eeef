#pragma once

// Values for the trace and the tree dump written so that every line stays valid JSON: a node
// name, a label or a log line may carry any bytes, and a position may be NaN.

#include <rapidjson/rapidjson.h>

#include <cmath>
#include <string>

#include "engine/text/Utf8.h"

namespace desktop {

template <typename Writer>
void jsonString(Writer& w, const std::string& text) {
  const std::string valid = engine::validUtf8(text);  // malformed bytes become U+FFFD
  w.String(valid.c_str(), static_cast<rapidjson::SizeType>(valid.size()));
}

// JSON has no NaN or infinity: null stands for them.
template <typename Writer>
void jsonNumber(Writer& w, double value) {
  if (std::isfinite(value)) {
    w.Double(value);
  } else {
    w.Null();
  }
}

}  // namespace desktop
