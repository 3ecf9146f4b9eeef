#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "engine/base/Observers.h"

namespace engine {

// One stored value with its type.
struct SettingValue {
  enum class Type { Bool, Int, Float, String };
  Type type = Type::String;
  bool boolValue = false;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;

  static SettingValue ofBool(bool v);
  static SettingValue ofInt(int v);
  static SettingValue ofFloat(float v);
  static SettingValue ofString(std::string v);
  // "true"/"false" -> bool, an integer -> int, a decimal -> float, anything else -> string.
  static SettingValue parse(const std::string& text);

  // For traces: "true", "12", "0.1" (shortest text that reads back as the same float), or
  // the string itself.
  std::string toText() const;
  bool operator==(const SettingValue& o) const;
  bool operator!=(const SettingValue& o) const { return !(*this == o); }
};

// What an observer sees: a write (key and value) or a flush (no key).
struct SettingsEvent {
  enum class Kind { Write, Flush };
  Kind kind = Kind::Write;
  std::string key;
  SettingValue value;
};

// The persistent key-value settings: typed values by key, read with a default for absent keys,
// written in memory and put on disk by flush(). Main thread only.
//
// flush() replaces the file atomically (see FileUtils::writeFileAtomically). A file that cannot
// be read (not XML, a bad entry, a number out of range, not a regular file, larger than
// limits::kTextFileBytes) is moved aside to "<file>.corrupt", logged, and the store starts
// empty.
class SettingsStore {
 public:
  // Keys are names the program makes, some from a server's text: a longer one is refused by
  // set() and left out when read, with a log line.
  static constexpr size_t kMaxKeyBytes = 256;

  // The program's store: "settings.xml" in FileUtils' writable folder, opened on first use.
  static SettingsStore& getInstance();

  // Without a file: opens "settings.xml" in the writable folder on first access.
  SettingsStore() = default;
  explicit SettingsStore(const std::string& file) { open(file); }

  // Drops what is in memory and reads `file` (absent: empty store). Later flushes write there.
  void open(const std::string& file);
  const std::string& file() const {
    ensureOpen();
    return _file;
  }

  // A value stored as another number type is converted (int <-> float, bool as 0/1); a string
  // read as a number, or a number read as a string, gives the default.
  bool getBool(const std::string& key, bool defaultValue = false) const;
  int getInt(const std::string& key, int defaultValue = 0) const;
  float getFloat(const std::string& key, float defaultValue = 0) const;
  std::string getString(const std::string& key, const std::string& defaultValue = "") const;
  bool has(const std::string& key) const { return find(key) != nullptr; }
  const std::map<std::string, SettingValue>& values() const {
    ensureOpen();
    return _values;
  }

  void setBool(const std::string& key, bool value) { set(key, SettingValue::ofBool(value)); }
  void setInt(const std::string& key, int value) { set(key, SettingValue::ofInt(value)); }
  void setFloat(const std::string& key, float value) { set(key, SettingValue::ofFloat(value)); }
  void setString(const std::string& key, const std::string& value) {
    set(key, SettingValue::ofString(value));
  }
  // Refused with a log line: an empty key, one over kMaxKeyBytes, or a NUL in the key or a
  // string value (the file cannot hold it).
  void set(const std::string& key, const SettingValue& value);
  void remove(const std::string& key);

  // Writes the store to its file. False (and a log line) when it cannot; the old file stays.
  bool flush();

  // The file's text for the current values (also what flush writes).
  std::string serialize() const;

  using Observer = std::function<void(const SettingsEvent&)>;
  ObserverToken addObserver(Observer observer);
  void removeObserver(ObserverToken token);

 private:
  const SettingValue* find(const std::string& key) const;
  void notify(const SettingsEvent& event) const;
  // The program's store reads its file on first access, so a data folder set at start-up
  // (before any read) is the one used.
  void ensureOpen() const;
  void load(const std::string& file) const;

  mutable bool _opened = false;
  mutable std::string _file;
  mutable bool _unsavedSaid = false;  // the first failed flush of this file was told
  mutable std::map<std::string, SettingValue> _values;
  mutable ObserverList<const SettingsEvent&> _observers;
};

}  // namespace engine
