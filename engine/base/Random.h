#pragma once

#include <cstdlib>
#include <functional>
#include <iterator>
#include <utility>
#include <vector>

namespace engine {

// The game's randomness is the C library's rand(). Its seed is the only wall-clock reading in
// the game, taken through seedClock() so that a run can fix it (`--seed`).

// Seconds since the epoch, unless a run set its own clock.
using SeedClock = std::function<unsigned()>;
void setSeedClock(SeedClock clock);  // empty: back to the wall clock
unsigned seedClock();

// srand(seedClock()).
void seedRandom();

// Uniform in 0 .. n-1 from rand() (draws again in the rare case a draw would bias the result).
// n <= 1 gives 0 without drawing.
int randomBelow(int n);

// Uniform shuffle drawing from rand(), forward Fisher-Yates: for p = 0 .. n-2 draw k uniformly
// in 0 .. n-1-p and swap entries p and p+k when k != 0.
template <class RandomIt>
void shuffle(RandomIt first, RandomIt last) {
  using Diff = typename std::iterator_traits<RandomIt>::difference_type;
  const Diff n = std::distance(first, last);
  for (Diff p = 0; p + 1 < n; ++p) {
    const int k = randomBelow(static_cast<int>(n - p));
    if (k != 0) std::iter_swap(first + p, first + p + k);
  }
}

template <class T>
void shuffle(std::vector<T>& list) {
  shuffle(list.begin(), list.end());
}

}  // namespace engine
