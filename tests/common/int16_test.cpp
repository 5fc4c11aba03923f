/*
 * Checks that wrap16 reduces an int modulo 65536 into -32768..32767, so 35000 becomes 35000 -
 * 65536 = -30536.
 */
#include "common/int16.h"

#include <gtest/gtest.h>

namespace {

TEST(Wrap16, KeepsTheLowSixteenBits) {
  EXPECT_EQ(common::wrap16(5 * 7000), -30536);
  EXPECT_EQ(common::wrap16(32767 + 1), -32768);
  EXPECT_EQ(common::wrap16(-32768 - 1), 32767);
  EXPECT_EQ(common::wrap16(-5), -5);
  EXPECT_EQ(common::wrap16(65536 + 12), 12);
}

}  // namespace
