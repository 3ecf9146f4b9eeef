#pragma once

// Typed reads of the game's JSON data files, each with the value to use when the key is
// missing or holds another type. Any rapidjson value type (the plain one, or
// engine::CheckedValue of the readers that must survive running out of memory).

#include <rapidjson/document.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace json {

// Any number, truncated toward zero; a number an int cannot hold gives the fallback.
template <typename V>
int toInt(const V& v, int fallback = 0) {
  if (v.IsInt()) return v.GetInt();
  if (!v.IsNumber()) return fallback;
  const double d = v.GetDouble();
  return d > -2147483649.0 && d < 2147483648.0 ? static_cast<int>(d) : fallback;
}

// Any number a float can hold.
template <typename V>
float toFloat(const V& v, float fallback = 0) {
  if (!v.IsNumber()) return fallback;
  const double d = v.GetDouble();
  return std::fabs(d) <= FLT_MAX ? static_cast<float>(d) : fallback;
}

// The member, or null when `object` is no object, lacks the key or holds JSON null there.
// (A document passes as its root value.)
template <typename V>
const typename V::ValueType* member(const V& object, const char* key) {
  if (!object.IsObject()) return nullptr;
  auto it = object.FindMember(key);
  return it != object.MemberEnd() && !it->value.IsNull() ? &it->value : nullptr;
}

template <typename V>
int intOf(const V& object, const char* key, int fallback) {
  const auto* v = member(object, key);
  return v ? toInt(*v, fallback) : fallback;
}

template <typename V>
float floatOf(const V& object, const char* key, float fallback) {
  const auto* v = member(object, key);
  return v ? toFloat(*v, fallback) : fallback;
}

// Only a JSON integer that fits 32 bits; any other number gives the fallback.
template <typename V>
int exactIntOf(const V& object, const char* key, int fallback) {
  const auto* v = member(object, key);
  return v && v->IsInt() ? v->GetInt() : fallback;
}

template <typename V>
std::string stringOr(const V& object, const char* key, const std::string& fallback) {
  const auto* v = member(object, key);
  return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : fallback;
}

// Null when missing or not a string.
template <typename V>
const char* stringOf(const V& object, const char* key) {
  const auto* v = member(object, key);
  return v && v->IsString() ? v->GetString() : nullptr;
}

}  // namespace json
