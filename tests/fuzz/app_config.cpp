// The app's settings file (app/settings.json), and the store page made from what it gives.

#include "FuzzSupport.h"
#include "host/AppConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto config = host::AppConfig::parse(fuzz::text(data, size), "settings.json", &error);
  if (!config) {
    if (error.empty()) abort();  // a refusal names the key
    return 0;
  }
  const std::string page = config->storePage("a b/../c?d=1&e");
  if (!page.empty() && !host::isWebAddress(page)) abort();
  return 0;
}
