// The settings file: read as the store reads it at start-up, every value read with each type,
// a key and a value made of the input's first line stored too, then written back and read
// again, which must give the same values; no key over the limit and no NUL ever gets in.

#include <cstdlib>

#include "FuzzSupport.h"
#include "engine/store/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TempFolder* folder = (fuzz::quiet(), new fuzz::TempFolder);
  const std::string file = folder->write("settings.xml", fuzz::text(data, size));
  engine::SettingsStore store(file);
  const std::string input = fuzz::text(data, size);
  const std::string line = input.substr(0, input.find('\n'));
  store.setString(line.substr(0, line.size() / 2), line.substr(line.size() / 2));
  for (const auto& [key, value] : store.values()) {
    if (key.empty() || key.size() > engine::SettingsStore::kMaxKeyBytes ||
        key.find('\0') != std::string::npos || value.stringValue.find('\0') != std::string::npos) {
      abort();  // the file could not hold it, or should not
    }
    (void)store.getBool(key);
    (void)store.getInt(key);
    (void)store.getFloat(key);
    (void)store.getString(key);
    (void)value.toText();
  }
  const std::string first = store.serialize();
  if (!store.flush()) abort();
  const engine::SettingsStore again(file);
  if (again.serialize() != first) abort();  // what was read must read back the same
  return 0;
}
