/*
 * Checks UTF-8 decoding and encoding against fixed byte strings. Malformed bytes turn into U+FFFD
 * and decoding carries on with what follows, while the encoder puts U+FFFD in place of values that
 * are no code point.
 */
#include "engine/text/Utf8.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// A sequence cut short gives one U+FFFD per byte, so EA B0 gives two; a complete but forbidden
// one, such as ED A0 80, gives a single one.
TEST(Utf8Test, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* text;
    std::u32string codePoints;
  } cases[] = {
      {"a\xff"
       "b",
       U"a\uFFFDb"},
      {"\xea\xb0", U"\uFFFD\uFFFD"},    // cut short
      {"\xc0\xaf", U"\uFFFD"},          // overlong
      {"\xed\xa0\x80", U"\uFFFD"},      // a surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD"},  // past U+10FFFF
      {"\xea\xb0"
       "a",
       U"\uFFFD\uFFFDa"},  // the byte after a cut sequence is read again
      {"한", U"한"},
      {"\xf0\x9f\x98\x80", U"\U0001F600"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.text), c.codePoints) << c.text;
}

TEST(Utf8Test, EncodesEveryLengthAndReplacesWhatIsNoCodePoint) {
  // One character each of one, two, three and four bytes, ten bytes in all.
  const std::u32string text = U"a\u00e9\ud55c\U0001F600";
  EXPECT_EQ(encodeUtf8(text), "a\xc3\xa9\xed\x95\x9c\xf0\x9f\x98\x80");
  EXPECT_EQ(decodeUtf8(encodeUtf8(text)), text);
  // The braces make a string of these two values; parentheses would ask for 0xD800 copies of one
  // character.
  EXPECT_EQ(encodeUtf8(std::u32string{0xD800, 0x110000}), "\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(validUtf8("ok \xff!"), "ok \xef\xbf\xbd!");
}

}  // namespace
}  // namespace engine
