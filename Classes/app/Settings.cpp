/*
 * Builds and clears the per-event hide stamps and answers the language question from the settings
 * store. The "event_" prefix ties eventKey to the clean-up, which recognises its keys by it.
 */
#include "Classes/app/Settings.h"

#include <cstdio>
#include <vector>

#include "engine/store/SettingsStore.h"

namespace settings {

std::string eventKey(const std::string& tblKey, float fixDate) {
  char date[64];
  // Six decimals are written, so 1.5 gives a key ending in "_1.500000"; another format would miss
  // the stamps already stored.
  std::snprintf(date, sizeof(date), "%f", static_cast<double>(fixDate));
  return "event_" + tblKey + "_" + date;
}

void forgetPassedEventStamps(float serverTime) {
  engine::SettingsStore& store = engine::SettingsStore::getInstance();
  // Collected first and removed afterwards, so the store does not change while its values are
  // being walked.
  std::vector<std::string> passed;
  for (const auto& [key, value] : store.values()) {
    if (key.rfind("event_", 0) != 0) continue;
    const float until = store.getFloat(key, kEventHiddenUntilDefault);
    // As the init answer decides: an event is hidden only while serverTime <= until.
    if (until <= 0 || serverTime > until) passed.push_back(key);
  }
  for (const std::string& key : passed) store.remove(key);
}

bool isKorean(int defaultValue) {
  return engine::SettingsStore::getInstance().getInt(kIsKorean, defaultValue) == 1;
}

}  // namespace settings
