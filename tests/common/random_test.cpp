/*
 * Checks that halves round upward, that time-mixed draws stay in [0, 1), and that a scripted
 * sequence starts over after its last value.
 */
#include "common/random.h"

#include <gtest/gtest.h>

namespace {

TEST(RoundToInt, RoundsHalvesUp) {
  struct Case {
    double x;
    int want;
  };
  for (const Case c : {Case{0.0, 0}, Case{0.49, 0}, Case{0.5, 1}, Case{99.5, 100}, Case{99.49, 99},
                       Case{9.999, 10}}) {
    EXPECT_EQ(common::round_to_int(c.x), c.want) << "x = " << c.x;
  }
}

TEST(TimeMixedRandom, StaysInTheUnitInterval) {
  common::TimeMixedRandom random;
  double low = 1.0, high = 0.0;
  for (int i = 0; i < 100000; ++i) {
    const double r = random.random_real();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    low = std::min(low, r);
    high = std::max(high, r);
  }
  // Over 100000 draws, evenly spread values would almost surely reach both end hundredths.
  EXPECT_LT(low, 0.01);
  EXPECT_GT(high, 0.99);
}

TEST(ScriptedRandom, RepeatsItsSequence) {
  common::ScriptedRandom random({0.25, 0.75});
  EXPECT_EQ(random.random_real(), 0.25);
  EXPECT_EQ(random.random_real(), 0.75);
  // The third draw wraps to the first value, while draws() keeps counting.
  EXPECT_EQ(random.random_real(), 0.25);
  EXPECT_EQ(random.draws(), 3u);
}

}  // namespace
