/*
 * Seeds the C library's rand() from a replaceable clock and turns its draws into evenly spread
 * numbers below a bound.
 */
#include "engine/base/Random.h"

#include <ctime>

namespace engine {
namespace {

SeedClock& clockFunction() {
  static SeedClock clock;
  return clock;
}

}  // namespace

void setSeedClock(SeedClock clock) {
  clockFunction() = std::move(clock);
}

unsigned seedClock() {
  const SeedClock& clock = clockFunction();
  return clock ? clock() : static_cast<unsigned>(std::time(nullptr));
}

void seedRandom() {
  std::srand(seedClock());
}

int randomBelow(int n) {
  if (n <= 1) return 0;
  // rand() covers 0 .. RAND_MAX; keep only the largest multiple of n below RAND_MAX + 1.
  const unsigned long range = static_cast<unsigned long>(RAND_MAX) + 1;
  // With RAND_MAX 32767 and n 10, limit is 32760: draws 32760 to 32767 are repeated, since keeping
  // them would favour 0 to 7.
  const unsigned long limit = range - range % static_cast<unsigned long>(n);
  unsigned long r = 0;
  do {
    r = static_cast<unsigned long>(std::rand());
  } while (r >= limit);
  return static_cast<int>(r % static_cast<unsigned long>(n));
}

}  // namespace engine
