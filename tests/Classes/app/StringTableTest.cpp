/*
 * Feeds short XML texts to parseStringTable and compares whole tables: a string before the first
 * key is skipped, a repeated key keeps its later value, and a missing end tag or another root
 * element gives an empty table, not the pairs read so far.
 */
#include "Classes/app/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTableTest, PairsFromTheFirstKeyOnAndNothingFromABrokenFile) {
  struct Case {
    const char* xml;
    StringTable expected;
  };
  const Case cases[] = {
      {"<dict><key>title</key><string>한글 놀이</string><key>ok</key><string>네</string></dict>",
       {{"title", "한글 놀이"}, {"ok", "네"}}},
      {"<?xml version=\"1.0\"?>\n<dict>\n  <string>stray</string>\n  <key>a</key>\n  "
       "<string>1 &amp; 2</string>\n  <key>a</key>\n  <string>later</string>\n</dict>\n",
       {{"a", "later"}}},
      {"<dict><key>a</key><string>1</string>", {}},
      {"<plist><key>a</key><string>1</string></plist>", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseStringTable(c.xml), c.expected) << c.xml;
  }
}

}  // namespace
