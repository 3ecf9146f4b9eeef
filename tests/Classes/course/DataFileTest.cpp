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
}

}  // namespace
