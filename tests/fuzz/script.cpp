// The desktop program's --script file.

#include "FuzzSupport.h"
#include "desktop/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<desktop::ScriptCommand> commands;
  std::string error;
  if (!desktop::parseScript(fuzz::text(data, size), "fuzz.txt", &commands, &error) &&
      error.empty()) {
    abort();  // a refusal says why
  }
  return 0;
}
