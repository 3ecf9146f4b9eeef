// The report server's form body decoder.

#include "FuzzSupport.h"
#include "server/FormBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto form = hangulserver::decodeForm(fuzz::text(data, size), &error);
  if (!form && error.empty()) abort();  // a refusal says why
  return 0;
}
