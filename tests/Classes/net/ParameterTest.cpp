// Request bodies: byte-wise key order, first value wins, the number formats, the language pair
// last, the log line.

#include "Classes/net/Parameter.h"

#include <gtest/gtest.h>

#include "../support/GameTestSupport.h"
#include "engine/base/Log.h"

namespace {

// Checks the text that Parameter builds from its putData calls. Each test makes a GameState first,
// since the closing language pair depends on the is_korean value in its store, then compares
// makeParameters() with the expected body, or with its length where the digits are too many to
// list. The table-driven tests take a new Parameter per case, because entries collect in an object
// and a key keeps its first value.
TEST(Parameter, KeysInByteOrderFirstValueWinsLanguageLast) {
  gametest::GameState g;
  g.store().setInt("is_korean", 1);
  Parameter p;
  p.putData("package_name", "com.a");
  p.putData("os", "android");
  p.putData("Zeta", 1);  // upper case sorts before lower case
  p.putData("os", "ios");
  // A caller's own language key is an ordinary entry: it is sorted among the others and does not
  // replace the closing pair, so the body holds language twice.
  p.putData("language", "x");
  EXPECT_EQ(p.makeParameters(), "Zeta=1&language=x&os=android&package_name=com.a&language=korean");
}

TEST(Parameter, NumberFormats) {
  gametest::GameState g;
  struct Case {
    std::function<void(Parameter&)> put;
    const char* body;
  };
  // The third case shows float rounding: near 1.7e12 floats lie 131072 apart, and the nearest one
  // to 1700000000000 is 1700000038912. A null body marks the case that is checked by length only.
  const Case cases[] = {
      {[](Parameter& p) { p.putData("v", -3); }, "v=-3&"},
      {[](Parameter& p) { p.putData("v", 1.5f); }, "v=1.500000&"},
      {[](Parameter& p) { p.putData("v", 1.7e12f); }, "v=1700000038912.000000&"},
      {[](Parameter& p) { p.putData("v", 9000000000L); }, "v=9000000000&"},
      {[](Parameter& p) { p.putData("v", 0.1); }, "v=0.100000&"},
      {[](Parameter& p) { p.putData("v", 1e300); }, nullptr},
  };
  for (const Case& c : cases) {
    Parameter p;
    c.put(p);
    const std::string body = p.makeParameters();
    if (c.body) {
      EXPECT_EQ(body, std::string(c.body) + "language=english");
    } else {
      // The sum is "v=" (2), the digits (301), ".000000" (7), "&" (1) and "language=english" (16),
      // so a number cut off by a fixed buffer would fail here.
      EXPECT_EQ(body.size(), 2 + 301 + 7 + 1 + 16u) << body;  // all 301 digits of 1e300
    }
  }
}

// Escaped as an HTML form is: a value of letters, digits and "*-._" goes as it always went,
// any other byte can neither cut the report short nor add a key to it.
TEST(Parameter, KeysAndValuesAreFormEncodedAndSafeTextStaysAsItIs) {
  gametest::GameState g;
  // The value is a std::string so that the last case can pass its length of 4; built from the bare
  // literal it would end at the zero byte.
  const std::pair<std::string, const char*> cases[] = {
      {"com.hangulcourse.game", "com.hangulcourse.game"},
      {"android", "android"},
      {"-3", "-3"},
      {"1766620800000.000000", "1766620800000.000000"},
      {"A_b-c*d.9", "A_b-c*d.9"},
      {"", ""},
      {"com.promo 50% off", "com.promo+50%25+off"},
      {"winter&home=99&banner=5", "winter%26home%3D99%26banner%3D5"},
      {"a+b", "a%2Bb"},
      {"~/?#", "%7E%2F%3F%23"},
      {"겨울", "%EA%B2%A8%EC%9A%B8"},
      {std::string("a\0\r\n", 4), "a%00%0D%0A"},
  };
  for (const auto& [value, sent] : cases) {
    Parameter p;
    p.putData("v", value);
    EXPECT_EQ(p.makeParameters(), "v=" + std::string(sent) + "&language=english") << value;
  }
  Parameter keys;
  // Keys go through the same escaping: "=" becomes %3D and "&" becomes %26, so one key stays one
  // pair.
  keys.putData("a=b&c", 1);
  EXPECT_EQ(keys.makeParameters(), "a%3Db%26c=1&language=english");
}

TEST(Parameter, LanguageReadsOneAsKoreanAndAbsentAsEnglish) {
  gametest::GameState g;
  std::vector<std::string> lines;
  const auto id = engine::addLogObserver([&](const std::string& l) { lines.push_back(l); });
  EXPECT_EQ(Parameter().makeParameters(), "language=english");
  const std::pair<int, const char*> cases[] = {{1, "language=korean"},
                                               {0, "language=english"},
                                               {-1, "language=english"},
                                               {2, "language=english"}};
  for (const auto& [stored, body] : cases) {
    g.store().setInt("is_korean", stored);
    EXPECT_EQ(Parameter().makeParameters(), body);
  }
  // The observer writes into the local vector, so it has to go before that vector does. It is
  // removed ahead of the ASSERT, which would leave the test early on failure.
  engine::removeLogObserver(id);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "____ makeParameters, Make Parametar :: language=english");
}

}  // namespace
