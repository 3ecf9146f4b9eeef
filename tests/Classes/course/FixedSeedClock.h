#pragma once

#include "engine/base/Random.h"

namespace gametest {

// Sparkles reseed the C generator from the seed clock; a fixed clock keeps a test that draws
// after one repeatable.
struct FixedSeedClock {
  FixedSeedClock() {
    engine::setSeedClock([] { return 7u; });
  }
  ~FixedSeedClock() { engine::setSeedClock(nullptr); }
};

}  // namespace gametest
