// The app's settings file (app/settings.json), and the store page made from what it gives: no
// text it gives holds a NUL.

#include "FuzzSupport.h"
#include "host/AppConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto config = host::AppConfig::parse(fuzz::text(data, size), "settings.json", &error);
  if (!config) {
    if (error.empty()) abort();  // a refusal names the key
    return 0;
  }
  for (const std::string* text :
       {&config->packageId, &config->termsPageKorean, &config->termsPageEnglish,
        &config->privacyPageKorean, &config->privacyPageEnglish, &config->initServer,
        &config->reportServer, &config->storePageTemplate}) {
    if (text->find('\0') != std::string::npos) abort();  // would be cut where it is passed on
  }
  const std::string page = config->storePage("a b/../c?d=1&e");
  if (!page.empty() && !host::isWebAddress(page)) abort();
  return 0;
}
