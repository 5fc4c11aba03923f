#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/frame.h"
#include "console/headless_device.h"

namespace console_test {

// A console on a headless device, with short ways to look at the composited screen.
struct ConsoleTest : ::testing::Test {
  console::HeadlessDevice device;
  console::Console con{device};

  const console::Frame& screen() const { return con.screen(); }
  std::string text(int row, int col, int length) const { return screen().text(row, col, length); }
  std::uint8_t ch(int row, int col) const { return screen().at(row, col).ch; }
  std::uint8_t attr(int row, int col) const { return screen().at(row, col).attr; }

  // Every cell of the rectangle holds this attribute.
  ::testing::AssertionResult all_attr(int row, int col, int height, int width,
                                      std::uint8_t a) const {
    for (int r = row; r < row + height; ++r)
      for (int c = col; c < col + width; ++c)
        if (attr(r, c) != a)
          return ::testing::AssertionFailure() << "cell (" << r << ", " << c << ") has attr "
                                               << int(attr(r, c)) << ", not " << int(a);
    return ::testing::AssertionSuccess();
  }

  // Runs the console until the key script runs out, which in these tests is on purpose: the
  // screen can then be looked at in the middle of a dialogue.
  template <typename F>
  void run_until_keys_run_out(F&& f) {
    EXPECT_THROW(f(), console::ScriptExhausted);
  }
};

inline std::string keys(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

}  // namespace console_test
