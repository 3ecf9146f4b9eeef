/*
 * Ties the random helpers to repeatable sequences: a fixed seed clock must replay the same draws,
 * and a shuffle must use them in a known order.
 */
#include "engine/base/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

TEST(Random, AFixedSeedClockRepeatsARun) {
  engine::setSeedClock([] { return 1234u; });
  EXPECT_EQ(engine::seedClock(), 1234u);
  engine::seedRandom();
  std::vector<int> first(8);
  for (int& v : first) v = engine::randomBelow(100);
  engine::seedRandom();
  for (int v : first) EXPECT_EQ(engine::randomBelow(100), v);
  EXPECT_EQ(engine::randomBelow(1), 0);
  // An empty range yields 0 as well, so callers may pass the size of an empty list.
  EXPECT_EQ(engine::randomBelow(0), 0);
  engine::setSeedClock(nullptr);
}

TEST(Random, ShuffleIsForwardFisherYatesOverRand) {
  // Replays the draws by hand: p = 0 .. n-2, k in 0 .. n-1-p, swap p and p+k.
  std::srand(99);
  std::vector<int> expected{0, 1, 2, 3, 4};
  for (int p = 0; p + 1 < 5; ++p) {
    int k = engine::randomBelow(5 - p);
    std::swap(expected[p], expected[p + k]);
  }
  // Seeding again rewinds std::rand, so shuffle must make the same draws in the same order as the
  // loop.
  std::srand(99);
  std::vector<int> list{0, 1, 2, 3, 4};
  engine::shuffle(list);
  EXPECT_EQ(list, expected);

  // All 6 orders of three appear about equally often.
  std::srand(7);
  std::map<std::vector<int>, int> seen;
  for (int i = 0; i < 6000; ++i) {
    std::vector<int> three{0, 1, 2};
    engine::shuffle(three);
    ++seen[three];
  }
  ASSERT_EQ(seen.size(), 6u);
  // 6000 shuffles over 6 orders average 1000 each.
  for (const auto& [order, count] : seen) EXPECT_NEAR(count, 1000, 150);
}
