#pragma once

// Typed reads of the game's JSON data files, each with the value to use when the key is
// missing or holds another type.

#include <rapidjson/document.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace json {

// Any number, truncated toward zero; a number an int cannot hold gives the fallback.
inline int toInt(const rapidjson::Value& v, int fallback = 0) {
  if (v.IsInt()) return v.GetInt();
  if (!v.IsNumber()) return fallback;
  const double d = v.GetDouble();
  return d > -2147483649.0 && d < 2147483648.0 ? static_cast<int>(d) : fallback;
}

// Any number a float can hold.
inline float toFloat(const rapidjson::Value& v, float fallback = 0) {
  if (!v.IsNumber()) return fallback;
  const double d = v.GetDouble();
  return std::fabs(d) <= FLT_MAX ? static_cast<float>(d) : fallback;
}

// The member, or null when `object` is no object, lacks the key or holds JSON null there.
inline const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
  if (!object.IsObject()) return nullptr;
  auto it = object.FindMember(key);
  return it != object.MemberEnd() && !it->value.IsNull() ? &it->value : nullptr;
}

inline int intOf(const rapidjson::Value& object, const char* key, int fallback) {
  const rapidjson::Value* v = member(object, key);
  return v ? toInt(*v, fallback) : fallback;
}

inline float floatOf(const rapidjson::Value& object, const char* key, float fallback) {
  const rapidjson::Value* v = member(object, key);
  return v ? toFloat(*v, fallback) : fallback;
}

// Only a JSON integer that fits 32 bits; any other number gives the fallback.
inline int exactIntOf(const rapidjson::Value& object, const char* key, int fallback) {
  const rapidjson::Value* v = member(object, key);
  return v && v->IsInt() ? v->GetInt() : fallback;
}

inline std::string stringOr(const rapidjson::Value& object, const char* key,
                            const std::string& fallback) {
  const rapidjson::Value* v = member(object, key);
  return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : fallback;
}

// Null when missing or not a string.
inline const char* stringOf(const rapidjson::Value& object, const char* key) {
  const rapidjson::Value* v = member(object, key);
  return v && v->IsString() ? v->GetString() : nullptr;
}

}  // namespace json
