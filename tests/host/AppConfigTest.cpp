// The app's settings file: the shipped one reads, every key is required, errors name the file
// and the key.

#include "host/AppConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Reads a file from the source tree, found through the compile-time HANGUL_SOURCE_DIR, so the
// result does not depend on the working directory. A file that cannot be opened gives an empty
// string here, and the failure only shows in the caller's own checks.
std::string shipped(const char* name = "settings.json") {
  std::ifstream in(std::string(HANGUL_SOURCE_DIR) + "/content/static/app/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(AppConfig, TheShippedFileReads) {
  std::string error;
  const auto c = host::AppConfig::parse(shipped(), "settings.json", &error);
  // An assertion rather than an expectation, since the lines below dereference the result.
  ASSERT_TRUE(c) << error;
  EXPECT_FALSE(c->packageId.empty());
  // The desktop program starts its own development server for this address.
  EXPECT_EQ(c->initServer, "embedded");
  // The pages are the server's own, wherever it runs.
  host::AppConfig served = *c;
  // The page templates are filled in when a page is asked for, so changing the server on a copy is
  // enough to move all four addresses.
  served.initServer = "http://127.0.0.1:2021";
  EXPECT_EQ(served.termsPage(true), "http://127.0.0.1:2021/pages/ko/terms.html");
  EXPECT_EQ(served.termsPage(false), "http://127.0.0.1:2021/pages/en/terms.html");
  EXPECT_EQ(served.privacyPage(true), "http://127.0.0.1:2021/pages/ko/privacy.html");
  EXPECT_EQ(served.privacyPage(false), "http://127.0.0.1:2021/pages/en/privacy.html");
  served.privacyPageKorean = "https://maker.example/privacy?from={server}";
  EXPECT_EQ(served.privacyPage(true), "https://maker.example/privacy?from={server}")
      << "only a leading {server} is the server";
  EXPECT_EQ(c->reportServer, "embedded");
  EXPECT_TRUE(host::isWebAddress(c->storePage(c->packageId)));
  EXPECT_FALSE(c->parentalGate);
  EXPECT_EQ(c->courses, std::vector<int>{1});
  // The family file turns the additions on: the course choice offers both courses.
  const auto family = host::AppConfig::parse(shipped("family.json"), "family.json", &error);
  ASSERT_TRUE(family) << error;
  EXPECT_TRUE(family->parentalGate);
  // The parentheses keep the comma inside the braces from splitting the macro's arguments; the
  // one-element list above needs none.
  EXPECT_EQ(family->courses, (std::vector<int>{1, 2}));
  const std::string one = "\"courses\": [1]";
  std::string without = shipped();
  ASSERT_NE(without.find(one), std::string::npos);
  // Renaming the key keeps the JSON valid and leaves a list of [2] under a name the parser does
  // not know. Getting {1} back shows that the default was used and the stray list was not.
  without.replace(without.find(one), one.size(), "\"old\": [2]");
  EXPECT_EQ(host::AppConfig::parse(without, "s.json", &error)->courses, std::vector<int>{1})
      << error;
}

TEST(AppConfig, TheParentalGateIsOffUnlessTheFileSwitchesItOn) {
  std::string text = shipped();
  const std::string off = "\"parental_gate\": false";
  // Both variants are cut from the same unedited text, so this one offset holds for each of them.
  const size_t at = text.find(off);
  ASSERT_NE(at, std::string::npos);
  std::string on = text;
  on.replace(at, off.size(), "\"parental_gate\": true");
  std::string without = text;
  without.replace(at, off.size(), "\"old\": 0");
  std::string error;
  EXPECT_TRUE(host::AppConfig::parse(on, "s.json", &error)->parentalGate) << error;
  EXPECT_FALSE(host::AppConfig::parse(without, "s.json", &error)->parentalGate) << error;
}

TEST(AppConfig, ErrorsNameTheFileAndTheKey) {
  std::string base = shipped();
  // Gives an edited copy of the shipped text with the first match swapped, leaving the base whole
  // for the next row. A pattern that is not there is recorded as a failure and the text comes back
  // unchanged; an ASSERT cannot be used because it returns no value, which this lambda must.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = base;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  struct Case {
    std::string text;
    const char* says;
  };
  // Rows made with the helper change one thing in a file that otherwise parses, so the error can
  // only come from that change. The edits keep the braces balanced where the JSON must stay valid:
  // with "servers" set to 3, its former object moves under "old", and the error is then about the
  // missing "servers.init" and not the syntax.
  const Case cases[] = {
      {"{", "not valid JSON"},
      {std::string(1000000, '['), "not valid JSON"},  // once overflowed the stack
      {"[]", "\"package_id\" is missing"},
      {replaced("\"version_code\": 1", "\"version_code\": \"1\""),
       "\"version_code\" must be an integer"},
      {replaced("\"english\": \"{server}/pages/en/terms.html\"", "\"x\": 1"),
       "\"pages.terms.english\" is missing"},
      {replaced("\"servers\": {", "\"servers\": 3, \"old\": {"), "\"servers.init\" is missing"},
      {replaced("{id}", "ID"), "\"store_page\" must be an http(s) address"},
      {replaced("https://play.google.com", "file://"), "\"store_page\" must be an http(s) address"},
      {replaced("\"parental_gate\": false", "\"parental_gate\": 1"),
       "\"parental_gate\" must be true or false"},
      {replaced("\"courses\": [1]", "\"courses\": []"),
       "\"courses\" must be a list of course numbers"},
      {replaced("\"courses\": [1]", "\"courses\": 1"),
       "\"courses\" must be a list of course numbers"},
      {replaced("\"courses\": [1]", "\"courses\": [1, 0]"),
       "\"courses\" must hold course numbers from 1 to 99"},
      {replaced("\"courses\": [1]", "\"courses\": [\"2\"]"),
       "\"courses\" must hold course numbers from 1 to 99"},
      {replaced("\"courses\": [1]", "\"courses\": [2, 1, 2]"), "\"courses\" names a course twice"},
      // Which of two values counts is not left to the parser, nor a text cut at a NUL.
      {replaced("\"version_code\": 1", "\"version_code\": 1, \"version_code\": 2"),
       "\"version_code\" is given twice"},
      {replaced("\"init\": \"embedded\"", "\"init\": \"embedded\", \"init\": \"http://x\""),
       "\"servers.init\" is given twice"},
      {replaced("\"parental_gate\": false", "\"parental_gate\": false, \"parental_gate\": true"),
       "\"parental_gate\" is given twice"},
      {replaced("\"init\": \"embedded\"", "\"init\": \"http://a\\u0000.example\""),
       "\"servers.init\" holds a NUL character"},
      {replaced("\"version_code\": 1", "\"version_code\": 1e999"), "not valid JSON"},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so a message left by the row before cannot satisfy the checks.
    std::string error;
    EXPECT_FALSE(host::AppConfig::parse(c.text, "/data/app/settings.json", &error)) << c.says;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The path is just a label for the message, as the text itself is passed in.
    EXPECT_EQ(error.rfind("/data/app/settings.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(host::AppConfig::load("/nonexistent/settings.json", &error));
  EXPECT_EQ(error, "/nonexistent/settings.json: cannot be read");

  // Read like the settings file: a FIFO would block the start for ever.
  char dir[] = "/tmp/hangul_config_XXXXXX";
  // The call writes the final name over the X characters, which is why the path is a writable
  // array.
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string fifo = std::string(dir) + "/settings.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // No process opens the other end, so an ordinary blocking open for reading would hang here; that
  // the call returns at all is part of what is tested.
  EXPECT_FALSE(host::AppConfig::load(fifo, &error));
  EXPECT_EQ(error, "file '" + fifo + "' refused: not a regular file");
  // The FIFO has to go first, because a folder is only removed when empty.
  std::remove(fifo.c_str());
  ::rmdir(dir);
}

std::string shippedFile(const char* name) {
  std::ifstream in(std::string(HANGUL_SOURCE_DIR) + "/content/static/app/" + name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// settings.json keeps the designed game and names every switch; family.json turns each on; a
// switch left out keeps its default; one of another type is an error naming it.
TEST(AppConfig, EverySwitchIsNamedInBothShippedFilesAndReadByItsKey) {
  std::string error;
  const auto game = host::AppConfig::parse(shippedFile("settings.json"), "settings.json", &error);
  ASSERT_TRUE(game) << error;
  const auto family = host::AppConfig::parse(shippedFile("family.json"), "family.json", &error);
  ASSERT_TRUE(family) << error;
  // A default-constructed config is the reference for both the shipped game file and a switch left
  // out.
  const host::AppConfig defaults;
  // The loop follows the parser's own table, so a switch added there fails this test until both
  // shipped files name it.
  for (const host::AppConfig::Switch& s : host::AppConfig::switches()) {
    // The quotes belong to the search, so a key that is part of a longer one does not match it.
    const std::string key = std::string("\"") + s.key + "\"";
    EXPECT_NE(shippedFile("settings.json").find(key + ": "), std::string::npos) << s.key;
    EXPECT_EQ((*game).*s.member, defaults.*s.member) << s.key;
    EXPECT_TRUE((*family).*s.member) << s.key;
    // The family file with this switch left out, or given as a string.
    std::string text = shippedFile("family.json");
    const size_t at = text.find(key + ": true");
    ASSERT_NE(at, std::string::npos) << s.key;
    std::string without = text;
    // The 6 is the length of ": true". A key of 15 characters with its quotes thus has 21
    // replaced, and whatever follows the value, such as a comma, stays in place.
    without.replace(at, key.size() + 6, "\"x_unknown\": [1]");
    const auto read = host::AppConfig::parse(without, "f.json", &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ((*read).*s.member, defaults.*s.member) << s.key;
    std::string wrong = text;
    // Starts again from the unedited text, for which the offset was found.
    wrong.replace(at, key.size() + 6, key + ": \"yes\"");
    EXPECT_FALSE(host::AppConfig::parse(wrong, "f.json", &error)) << s.key;
    EXPECT_EQ(error, "f.json: key " + key + " must be true or false");
  }
}

TEST(AppConfig, WebAddresses) {
  // The scheme may be in either case, but "//" and a host must follow it, and a blank or line
  // break is refused wherever these rows put it: before, inside or after the address.
  const std::pair<const char*, bool> cases[] = {
      {"https://a.example/", true},   {"HTTP://A.EXAMPLE", true},
      {"http://a:80/x?y#z", true},    {"https://", false},
      {"http:///x", false},           {"https:a.example", false},
      {"ftp://a.example/", false},    {"a.example", false},
      {"https://a b/", false},        {"https://a.example/\n", false},
      {"  https://a.example", false}, {"", false},
  };
  for (const auto& [url, ok] : cases) EXPECT_EQ(host::isWebAddress(url), ok) << url;
}

}  // namespace
