/*
 * Checks how a refusal is logged: the compiler's long function signature is cut to a short name,
 * which then prefixes the formatted message.
 */
#include "engine/base/Refuse.h"

#include <gtest/gtest.h>

#include "tests/LogCapture.h"

namespace engine {
namespace {

TEST(Refuse, NamesTheFunctionWithoutReturnTypeParametersOrTheEngineNamespace) {
  // The rows include a constructor, which has no return type, and a return type with spaces inside
  // its template arguments.
  struct Case {
    const char* pretty;
    const char* name;
  } cases[] = {
      {"void engine::Node::addChild(engine::Node*, int, int)", "Node::addChild"},
      {"engine::Sprite* engine::Sprite::create(const std::string&)", "Sprite::create"},
      {"engine::Sprite::Sprite()", "Sprite::Sprite"},
      {"std::vector<std::pair<int, int> > engine::A<int>::pairs(int)", "A<int>::pairs"},
      {"void desktop::Automation::exit(int)", "desktop::Automation::exit"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    EXPECT_STREQ(detail::functionName(c.pretty, buffer, sizeof buffer), c.name) << c.pretty;
  }
  char tiny[5];
  // Five bytes hold four characters and the terminator, so "Node::addChild" is cut to "Node".
  EXPECT_STREQ(detail::functionName("void engine::Node::addChild()", tiny, sizeof tiny), "Node");
}

// The unnamed namespace around this type must not show in the logged name either.
struct Door {
  bool open(int code) {
    if (code != 7) {
      ENGINE_REFUSE("code %d is wrong", code);
      return false;
    }
    return true;
  }
};

TEST(Refuse, LogsOneLineNamingTheRefusingFunction) {
  LogCapture logs;
  EXPECT_FALSE(Door().open(3));
  EXPECT_EQ(logs.lines(), std::vector<std::string>{"Door::open: code 3 is wrong"});
}

}  // namespace
}  // namespace engine
