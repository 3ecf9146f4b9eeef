#include "engine/store/SettingsStore.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <sstream>

#include "engine/asset/DataFolder.h"
#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/ReadLimits.h"
#include "engine/base/Refuse.h"
#include "engine/xml/Xml.h"

namespace engine {
namespace {


// What set() refuses, or null: a key longer than the limit, or text the file cannot hold (the
// NUL cuts an XML text).
const char* refusal(const std::string& key, const SettingValue& value) {
  if (key.empty()) return "an empty key";
  if (key.size() > SettingsStore::kMaxKeyBytes) return "a key longer than the limit";
  if (key.find('\0') != std::string::npos) return "a NUL in the key";
  if (value.type == SettingValue::Type::String && value.stringValue.find('\0') != std::string::npos) {
    return "a NUL in the value";
  }
  return nullptr;
}

// These names become the element names in the file and must match the ones readEntry compares
// against. Renaming one makes files already on disk fail to load.
const char* typeName(SettingValue::Type type) {
  switch (type) {
    case SettingValue::Type::Bool:
      return "bool";
    case SettingValue::Type::Int:
      return "int";
    case SettingValue::Type::Float:
      return "float";
    case SettingValue::Type::String:
      return "string";
  }
  return "string";
}

bool parseInt(const std::string& text, int& out) {
  // strtol skips leading whitespace by itself, so " 5" has to be turned away here.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // Both range tests matter: where long is 64 bits, 3000000000 parses without ERANGE and only the
  // int limits stop it; where long is 32 bits, only ERANGE does. The *end test rejects trailing
  // text such as "12px".
  if (*end || end == text.c_str() || errno == ERANGE || v < std::numeric_limits<int>::min() ||
      v > std::numeric_limits<int>::max()) {
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

// The three fields of an IEEE 754 single: sign, exponent and mantissa. All exponent bits set means
// infinity with a zero mantissa and NaN with any other.
constexpr uint32_t kSignBit = 0x80000000u, kExponentBits = 0x7f800000u, kMantissa = 0x007fffffu;

// "nan(0x400001)", "-nan(0x1)": a NaN with its mantissa bits, as exactFloat writes it (the C
// library's own NaN texts do not keep the payload everywhere). Plain "nan" is the quiet NaN.
bool parseNan(const std::string& text, float& out) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string rest = text.substr(negative ? 1 : 0);
  uint32_t mantissa = 0x400000u;
  if (rest != "nan") {
    if (rest.size() < 8 || rest.compare(0, 6, "nan(0x") != 0 || rest.back() != ')') return false;
    const std::string digits = rest.substr(6, rest.size() - 7);
    // strtoul would also take a sign, spaces or a second "0x", so the digits are checked first.
    // Six hex digits can still reach 0xffffff, which the kMantissa test then cuts back so that
    // nothing spills into the exponent bits.
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      return false;
    }
    mantissa = static_cast<uint32_t>(std::strtoul(digits.c_str(), nullptr, 16));
    if (mantissa == 0 || mantissa > kMantissa) return false;  // that would be an infinity
  }
  // For "-nan(0x1)" the digits are "1", and the bits become 0x80000000 | 0x7f800000 | 1 =
  // 0xff800001.
  const uint32_t bits = (negative ? kSignBit : 0) | kExponentBits | mantissa;
  std::memcpy(&out, &bits, sizeof out);
  return true;
}

// Any float text strtof takes in full, hex floats included (how the file stores them). A
// number beyond a float's range ("1e999", "1e-999") is no value: strtof would make it an
// infinity or zero.
bool parseFloat(const std::string& text, float& out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  if (text.find("nan") != std::string::npos) return parseNan(text, out);
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (*end || end == text.c_str()) return false;
  const bool overflow = std::isinf(v) && text.find_first_of("iI") == std::string::npos;
  if (overflow || (v == 0 && errno == ERANGE)) return false;
  out = v;
  return true;
}

// Hex float: exact for every value, NaN and infinities included.
std::string exactFloat(float v) {
  char buffer[64];
  if (std::isnan(v)) {
    uint32_t bits = 0;
    // The bits are copied because printing a NaN through the C library may lose its sign or
    // payload.
    std::memcpy(&bits, &v, sizeof bits);
    std::snprintf(buffer, sizeof buffer, "%snan(0x%x)", (bits & kSignBit) ? "-" : "",
                  static_cast<unsigned>(bits & kMantissa));
    return buffer;
  }
  std::snprintf(buffer, sizeof buffer, "%a", static_cast<double>(v));
  return buffer;
}

// Reads one <type key="...">text</type> element; false when it does not make a value.
bool readEntry(const XmlElement& node, std::string& key, SettingValue& value) {
  const std::string* keyAttr = node.attribute("key");
  if (!keyAttr) return false;
  // The key is filled in before the value is checked, so on false the outputs may be partly set
  // and must not be used.
  key = *keyAttr;
  const std::string& text = node.text;
  const std::string& type = node.name;
  if (type == "bool") {
    if (text != "true" && text != "false") return false;
    value = SettingValue::ofBool(text == "true");
  } else if (type == "int") {
    int v = 0;
    if (!parseInt(text, v)) return false;
    value = SettingValue::ofInt(v);
  } else if (type == "float") {
    float v = 0;
    if (!parseFloat(text, v)) return false;
    value = SettingValue::ofFloat(v);
  } else if (type == "string") {
    value = SettingValue::ofString(text);
  } else {
    // An unknown element name counts as a bad entry, which makes load reject the whole file.
    return false;
  }
  return true;
}

// The entries of a settings file's text into `values`; *problem says why it is unusable. A key
// given twice keeps its last value and one over the limit is left out, each with a log line:
// the rest of the file is good.
void readEntries(const std::string& file, const std::string& text,
                 std::map<std::string, SettingValue>& values, std::string& problem) {
  XmlElement root;
  std::string xmlError;
  if (!xmlBackend().parse(text, &root, &xmlError)) {
    problem = "not valid XML (" + xmlError + ")";
    return;
  }
  if (root.name != "settings") {
    problem = "no <settings> element";
    return;
  }
  for (const XmlElement& node : root.children) {
    std::string key;
    SettingValue value;
    if (!readEntry(node, key, value)) {
      const std::string* keyAttr = node.attribute("key");
      problem = "bad entry <" + node.name + " key=\"" + (keyAttr ? *keyAttr : "") + "\">";
      return;
    }
    if (key.size() > SettingsStore::kMaxKeyBytes) {
      warn("settings '%s': a key of %zu bytes left out (more than %zu)", file.c_str(), key.size(),
          SettingsStore::kMaxKeyBytes);
      continue;
    }
    if (!values.emplace(key, value).second) {
      warn("settings '%s': key \"%s\" given twice, the last value kept", file.c_str(), key.c_str());
      values[key] = value;
    }
  }
}

}  // namespace

SettingValue SettingValue::ofBool(bool v) {
  SettingValue s;
  s.type = Type::Bool;
  s.boolValue = v;
  return s;
}

SettingValue SettingValue::ofInt(int v) {
  SettingValue s;
  s.type = Type::Int;
  s.intValue = v;
  return s;
}

SettingValue SettingValue::ofFloat(float v) {
  SettingValue s;
  s.type = Type::Float;
  s.floatValue = v;
  return s;
}

SettingValue SettingValue::ofString(std::string v) {
  SettingValue s;
  s.type = Type::String;
  s.stringValue = std::move(v);
  return s;
}

SettingValue SettingValue::parse(const std::string& text) {
  // The order of attempts decides the type: "12" is an int, "1e3" is a float, and "3000000000"
  // does not fit an int and so becomes a float. "1e99" overflows to infinity, fails the finite
  // test and stays a string.
  if (text == "true" || text == "false") return ofBool(text == "true");
  int i = 0;
  if (parseInt(text, i)) return ofInt(i);
  // Only plain decimals: "nan", "inf" and hex stay strings.
  float f = 0;
  if (text.find_first_not_of("+-.0123456789eE") == std::string::npos &&
      text.find_first_of("0123456789") != std::string::npos && parseFloat(text, f) &&
      std::isfinite(f)) {
    return ofFloat(f);
  }
  return ofString(text);
}

std::string SettingValue::toText() const {
  switch (type) {
    case Type::Bool:
      return boolValue ? "true" : "false";
    case Type::Int:
      return std::to_string(intValue);
    case Type::Float: {
      char buffer[64];
      // Nine significant digits are enough to restore any finite float, so the loop ends with a
      // faithful text at the latest there. 0.1f passes at six digits as "0.1", while 16777216
      // needs eight because six give 1.67772e+07. A NaN equals nothing, so it runs through all
      // four rounds.
      for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(floatValue));
        if (std::strtof(buffer, nullptr) == floatValue) break;
      }
      return buffer;
    }
    case Type::String:
      return stringValue;
  }
  return stringValue;
}

// Only the field that belongs to the type is compared, and types must match: int 1 and float 1
// differ. Floats are compared by bits, so 0.0 and -0.0 differ too.
bool SettingValue::operator==(const SettingValue& o) const {
  if (type != o.type) return false;
  switch (type) {
    case Type::Bool:
      return boolValue == o.boolValue;
    case Type::Int:
      return intValue == o.intValue;
    case Type::Float:
      return std::memcmp(&floatValue, &o.floatValue, sizeof floatValue) == 0;  // NaN == NaN
    case Type::String:
      return stringValue == o.stringValue;
  }
  return false;
}

SettingsStore& SettingsStore::getInstance() {
  static SettingsStore instance;
  return instance;
}

void SettingsStore::ensureOpen() const {
  if (_opened) return;
  load(FileUtils::getInstance().writablePath() + datafolder::kSettings);
}

void SettingsStore::open(const std::string& file) {
  load(file);
}

void SettingsStore::load(const std::string& file) const {
  _opened = true;
  _file = file;
  _unsavedSaid = false;
  _values.clear();

  std::string text;
  std::string problem;
  const FileUtils::ReadStatus read =
      FileUtils::readRegularFile(file, limits::kTextFileBytes, text, &problem);
  if (read == FileUtils::ReadStatus::Missing) return;  // first run: no file yet

  std::map<std::string, SettingValue> values;
  try {
    if (read == FileUtils::ReadStatus::Ok) readEntries(file, text, values, problem);
  } catch (const std::bad_alloc&) {
    problem = "no memory to read it";
  }
  if (problem.empty()) {
    _values = std::move(values);
    return;
  }
  // Keep the unreadable file for a look later; the next flush must not overwrite it. A FIFO, a
  // link to a device or a file too large goes aside the same way, and the flush puts a regular
  // file in its place.
  const std::string aside = file + ".corrupt";
  const bool moved = std::rename(file.c_str(), aside.c_str()) == 0;
  warn("settings '%s': %s; starting from defaults%s%s", file.c_str(), problem.c_str(),
      moved ? ", kept as " : ", and it cannot be moved aside", moved ? aside.c_str() : "");
}

// The pointer leads into the map: it survives writes to other keys, but not removal of its own key
// or a new open().
const SettingValue* SettingsStore::find(const std::string& key) const {
  ensureOpen();
  auto it = _values.find(key);
  return it == _values.end() ? nullptr : &it->second;
}

bool SettingsStore::getBool(const std::string& key, bool defaultValue) const {
  const SettingValue* v = find(key);
  if (!v) return defaultValue;
  switch (v->type) {
    case SettingValue::Type::Bool:
      return v->boolValue;
    case SettingValue::Type::Int:
      return v->intValue != 0;
    case SettingValue::Type::Float:
      // Any nonzero number is true, so 0.5 gives true, and so does NaN because it compares unequal
      // to 0.
      return v->floatValue != 0;
    case SettingValue::Type::String:
      break;
  }
  return defaultValue;
}

int SettingsStore::getInt(const std::string& key, int defaultValue) const {
  const SettingValue* v = find(key);
  if (!v) return defaultValue;
  switch (v->type) {
    case SettingValue::Type::Bool:
      return v->boolValue ? 1 : 0;
    case SettingValue::Type::Int:
      return v->intValue;
    case SettingValue::Type::Float:
      // Out of int's range (or NaN) has no int value.
      if (std::isfinite(v->floatValue) && std::fabs(v->floatValue) < 2147483520.0f) {
        // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2. Casting a value outside
        // int's range would be undefined behaviour, hence the test before it.
        return static_cast<int>(v->floatValue);
      }
      break;
    case SettingValue::Type::String:
      break;
  }
  return defaultValue;
}

float SettingsStore::getFloat(const std::string& key, float defaultValue) const {
  const SettingValue* v = find(key);
  if (!v) return defaultValue;
  switch (v->type) {
    case SettingValue::Type::Bool:
      return v->boolValue ? 1.0f : 0.0f;
    case SettingValue::Type::Int:
      // A float has 24 bits of precision, so large ints are rounded: 16777217 reads as 16777216.
      return static_cast<float>(v->intValue);
    case SettingValue::Type::Float:
      return v->floatValue;
    case SettingValue::Type::String:
      break;
  }
  return defaultValue;
}

std::string SettingsStore::getString(const std::string& key,
                                     const std::string& defaultValue) const {
  const SettingValue* v = find(key);
  return v && v->type == SettingValue::Type::String ? v->stringValue : defaultValue;
}

void SettingsStore::set(const std::string& key, const SettingValue& value) {
  if (const char* why = refusal(key, value)) {
    ENGINE_REFUSE("%s (%zu bytes), not stored", why, key.size());
    return;
  }
  ensureOpen();
  _values[key] = value;
  notify({SettingsEvent::Kind::Write, key, value});
}

void SettingsStore::remove(const std::string& key) {
  ensureOpen();
  // An absent key is ignored, and observers get no event for a removal.
  _values.erase(key);
}

std::string SettingsStore::serialize() const {
  ensureOpen();
  XmlElement root;
  root.name = "settings";
  // The map iterates in key order, so equal contents give the same element order whatever order
  // they were set in.
  for (const auto& [key, value] : _values) {
    XmlElement node;
    node.name = typeName(value.type);
    node.attributes.emplace_back("key", key);
    node.text =
        value.type == SettingValue::Type::Float ? exactFloat(value.floatValue) : value.toText();
    root.children.push_back(std::move(node));
  }
  return xmlBackend().write(root);
}

bool SettingsStore::flush() {
  const std::string text = serialize();
  std::string why;
  const bool ok = FileUtils::writeFileAtomically(_file, text, &why);
  if (!ok) {
    log("settings '%s': flush failed, values kept in memory", _file.c_str());
    // Whoever runs the program hears it once: a read-only data folder fails every flush.
    if (!_unsavedSaid) {
      warn("settings cannot be saved in '%s': %s; they last only as long as this run",
           _file.c_str(), why.c_str());
    }
    _unsavedSaid = true;
  }
  notify({SettingsEvent::Kind::Flush, {}, {}});
  return ok;
}

ObserverToken SettingsStore::addObserver(Observer observer) {
  return _observers.add(std::move(observer));
}

void SettingsStore::removeObserver(ObserverToken token) {
  _observers.remove(token);
}

void SettingsStore::notify(const SettingsEvent& event) const {
  _observers.notify(event);
}

}  // namespace engine
