#include "engine/base/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace engine {
namespace {

// A backend refuses to start on any error(), and its log line is all a user sees: it must name
// the library, and the function when the library is there but lacks it.
TEST(SharedLibrary, ResolvesTypedFunctionsAndNamesWhatIsMissing) {
  struct Case {
    const char* file;
    const char* function;
    std::vector<std::string> error;  // parts the error holds; none = no error
  } cases[] = {
      {"libc.so.6", "strlen", {}},
      {"libc.so.6", "hangul_no_such_function", {"libc.so.6", "hangul_no_such_function"}},
      {"libhangul-no-such-library.so.0", "strlen", {"libhangul-no-such-library.so.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.function);
    SharedLibrary library(c.file);
    decltype(&std::strlen) length = nullptr;
    const bool resolved = library.resolve(length, c.function);
    EXPECT_EQ(resolved, c.error.empty());
    EXPECT_EQ(length != nullptr, resolved);
    if (resolved) {
      EXPECT_EQ(length("four"), 4u);
    }
    for (const std::string& part : c.error) {
      EXPECT_NE(library.error().find(part), std::string::npos) << library.error();
    }
    if (c.error.empty()) {
      EXPECT_EQ(library.error(), "");
    }
  }
}

// The first failure is the one kept: a later name that resolves does not clear it.
TEST(SharedLibrary, KeepsTheFirstMissingName) {
  SharedLibrary library("libc.so.6");
  decltype(&std::strlen) length = nullptr;
  library.resolve(length, "hangul_first_missing");
  library.resolve(length, "hangul_second_missing");
  EXPECT_TRUE(library.resolve(length, "strlen"));
  EXPECT_NE(library.error().find("hangul_first_missing"), std::string::npos);
  EXPECT_EQ(library.error().find("hangul_second_missing"), std::string::npos);
}

}  // namespace
}  // namespace engine
