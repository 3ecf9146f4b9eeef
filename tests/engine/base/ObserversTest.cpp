#include "engine/base/Observers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(Observers, CalledInOrderAndChangesDuringACallAreSafe) {
  ObserverList<int> list;
  std::vector<std::string> heard;
  ObserverToken a, b, c, late;
  a = list.add([&](int n) {
    heard.push_back("a" + std::to_string(n));
    list.remove(a);  // itself
    list.remove(b);  // one not called yet
    late = list.add([&](int m) { heard.push_back("late" + std::to_string(m)); });
  });
  b = list.add([&](int n) { heard.push_back("b" + std::to_string(n)); });
  c = list.add([&](int n) {
    heard.push_back("c" + std::to_string(n));
    if (n == 1) list.notify(9);  // nested: the removed stay silent, the added one hears it
  });
  list.notify(1);
  list.notify(2);
  EXPECT_EQ(heard, (std::vector<std::string>{"a1", "c1", "c9", "late9", "c2", "late2"}));
}

TEST(Observers, TokensOnlyRemoveWhatTheyAdded) {
  ObserverList<> one, other;
  int heard = 0;
  const ObserverToken t = one.add([&] { ++heard; });
  EXPECT_TRUE(t);
  other.remove(t);  // a token of another list
  one.remove(ObserverToken());
  one.notify();
  EXPECT_EQ(heard, 1);
  one.remove(t);
  one.remove(t);  // twice is harmless
  one.notify();
  EXPECT_EQ(heard, 1);
  EXPECT_TRUE(one.empty());
  EXPECT_FALSE(one.add(nullptr));
}

}  // namespace
}  // namespace engine
