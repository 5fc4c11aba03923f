#pragma once

#include <array>
#include <string_view>

#include "console/console.h"

namespace app_testing {

inline constexpr std::array<std::string_view, 6> main_items = {
    "Work the Puzzle", "Color Setup",   "Sound Setup",
    "Program info",    "Money matters", "Quit, for now....",
};
inline constexpr std::string_view main_title = "KAVRIN v.2.0";

// A busy screen to open menus over: a background window with text in two colours and a
// framed window in the middle, so a wrong repaint anywhere shows.
inline void draw_busy_screen(console::Console& console) {
  console.open_window(32, {0x17, 0}, "", {0, 0, 25, 80});
  for (int row = 0; row < 25; ++row) {
    console.move_cursor(row, 0);
    console.put_text("row text row text row text row text row text row text row text row text row");
  }
  console.paint_field(9, 20, 40, 0x4e);
  console.open_window(30, {0x2f, 0x1e}, "under", {6, 30, 10, 30});
  console.put_text("beneath the menu");
}

}  // namespace app_testing
