#pragma once

#include <rapidjson/document.h>

#include <cfloat>
#include <cmath>
#include <string>

// Typed reads of an activity's data file: a key that is missing or holds another type gives
// the fallback, so a wrong file never reaches rapidjson's assertions.
namespace jsonfields {

inline const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
  if (!object.IsObject()) return nullptr;
  const auto it = object.FindMember(key);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

// A 32-bit integer.
inline int intOr(const rapidjson::Value& object, const char* key, int fallback) {
  const rapidjson::Value* v = member(object, key);
  return v && v->IsInt() ? v->GetInt() : fallback;
}

// Any number a float can hold.
inline float floatOr(const rapidjson::Value& object, const char* key, float fallback) {
  const rapidjson::Value* v = member(object, key);
  if (!v || !v->IsNumber()) return fallback;
  const double d = v->GetDouble();
  return std::fabs(d) <= FLT_MAX ? static_cast<float>(d) : fallback;
}

inline std::string stringOr(const rapidjson::Value& object, const char* key,
                            const std::string& fallback) {
  const rapidjson::Value* v = member(object, key);
  return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : fallback;
}

}  // namespace jsonfields
