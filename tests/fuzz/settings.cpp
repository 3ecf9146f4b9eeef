// The settings file: read as the store reads it at start-up, every value read with each type,
// then written back and read again, which must give the same values.

#include <cstdlib>

#include "FuzzSupport.h"
#include "engine/store/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz::TempFolder* folder = (fuzz::quiet(), new fuzz::TempFolder);
  const std::string file = folder->write("settings.xml", fuzz::text(data, size));
  engine::SettingsStore store(file);
  for (const auto& [key, value] : store.values()) {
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
