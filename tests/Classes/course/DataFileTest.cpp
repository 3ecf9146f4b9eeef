// Course data files: a file of deeply nested brackets is a parse error naming the file, not a
// stack overflow (a million levels once crashed).
#include "Classes/course/DataFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DataFile, DeeplyNestedBracketsAreAnErrorNamingTheFile) {
  for (const std::string& text :
       {std::string(1000000, '['), std::string(1000000, '[') + std::string(1000000, ']')}) {
    rapidjson::Document doc;
    std::string error;
    EXPECT_FALSE(parseDataFile("deep.json", text, doc, error));
    EXPECT_EQ(error.rfind("deep.json: does not parse", 0), 0u) << error;
  }
  // The cap lies far above any shipped file: 64 levels read, 65 do not.
  for (int depth : {64, 65}) {
    const std::string text =
        "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    rapidjson::Document doc;
    std::string error;
    EXPECT_EQ(parseDataFile("deep.json", text, doc, error), depth == 64) << error;
    if (depth == 65) {
      EXPECT_EQ(error, "deep.json: does not parse (nested deeper than 64)");
    }
  }
}

}  // namespace
