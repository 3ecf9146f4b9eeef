/*
 * Builds an event's store key and answers the language question from the store.
 */
#include "Classes/app/Settings.h"

#include <cstdio>

#include "engine/store/SettingsStore.h"

namespace settings {

// "%f" writes six decimals: "ab" with 5 gives "event_ab_5.000000".
std::string eventKey(const std::string& tblKey, float fixDate) {
  char date[64];
  std::snprintf(date, sizeof(date), "%f", static_cast<double>(fixDate));
  return "event_" + tblKey + "_" + date;
}

bool isKorean(int defaultValue) {
  return engine::SettingsStore::getInstance().getInt(kIsKorean, defaultValue) == 1;
}

}  // namespace settings
