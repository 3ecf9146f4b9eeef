// The desktop program's command line: the input is its arguments, one a line.

#include <sstream>

#include "FuzzSupport.h"
#include "desktop/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::istringstream lines(fuzz::text(data, size));
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  desktop::Options options;
  std::string error;
  if (!desktop::parseOptions(args, &options, &error) && error.empty()) abort();
  return 0;
}
