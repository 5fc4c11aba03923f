// Drawing the puzzle screen on each entry to the puzzle.
#include "puzzle/puzzle_screen.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/window_numbers.h"
#include "console/console.h"
#include "puzzle/board.h"
#include "scheme/color_scheme.h"

namespace puzzle {

namespace {

using common::background_window;
using common::cursor_window;
using common::puzzle_window;
using store::ColorItem;

// 79 characters each: column 79 stays unwritten.
constexpr std::string_view top_legend =
    "M = menu                                                          Arrows = move";
constexpr std::string_view bottom_legend =
    "S = scramble                                                X = expert scramble";

// The legends that name a key, and the key a press on one of them stands for.
struct KeyLegend {
  int row;
  std::string_view line;
  std::string_view text;
  char key;
};
constexpr std::array<KeyLegend, 3> key_legends{{
    {0, top_legend, "M = menu", 'M'},
    {24, bottom_legend, "S = scramble", 'S'},
    {24, bottom_legend, "X = expert scramble", 'X'},
}};

scheme::WindowColors colors_of(const store::FactStore& facts, int n, ColorItem item) {
  return scheme::item_colors(facts, n, item).value_or(scheme::WindowColors{});
}

bool is_open(const console::Console& console, int number) {
  const auto stack = console.window_stack();
  return std::find(stack.begin(), stack.end(), number) != stack.end();
}

// Each entry opens windows 30 and 31 afresh; the ones of the previous entry are closed first so
// that repeated entries stay within the console's window limit. They lie hidden behind the
// background window, and closing them brings that window back to the front, so nothing seen
// changes. Whichever window was current comes back current.
void close_earlier_puzzle_windows(console::Console& console) {
  const int current = console.query_window().number;
  for (const int number : {cursor_window, puzzle_window}) {
    while (is_open(console, number)) {
      console.select_window(number);
      console.close_window();
    }
  }
  console.select_window(current);
}

void recolor_tiles(context::Context& ctx) {
  for (const CellPosition& cell : cell_positions()) {
    const auto tile = tile_in_cell(ctx.facts, cell.cell);
    const auto k = tile ? tile_of_label(tile->label) : std::nullopt;
    if (!k) continue;
    const int window = common::tile_window(*k);
    const auto colors = colors_of(ctx.facts, window, ColorItem::tile);
    ctx.console.select_window(window);
    ctx.console.recolor_window(colors.window_attr);
    ctx.console.frame_window(colors.frame_attr);
  }
}

}  // namespace

std::optional<char> legend_key_at(int row, int col) {
  for (const KeyLegend& legend : key_legends) {
    const auto start = static_cast<int>(legend.line.find(legend.text));
    const int end = start + static_cast<int>(legend.text.size());
    if (row == legend.row && col >= start && col < end) return legend.key;
  }
  return std::nullopt;
}

void draw_puzzle_screen(context::Context& ctx) {
  auto& console = ctx.console;
  close_earlier_puzzle_windows(console);
  console.move_cursor(0, 0);
  console.put_text(top_legend);
  console.move_cursor(24, 0);
  console.put_text(bottom_legend);
  const auto puzzle = colors_of(ctx.facts, 0, ColorItem::frame);
  console.open_window(puzzle_window, {puzzle.window_attr, puzzle.frame_attr}, "",
                      {.row = 4, .col = 28, .height = 16, .width = 24});
  console.open_window(cursor_window, {.attr = puzzle.window_attr, .frame_attr = 0}, "",
                      {.row = 5, .col = 29, .height = 1, .width = 1});
}

void show_board(context::Context& ctx) {
  auto& console = ctx.console;
  const int screen = colors_of(ctx.facts, 0, ColorItem::bkgrd).window_attr;
  const int frame = colors_of(ctx.facts, 0, ColorItem::frame).frame_attr;
  console.select_window(background_window);
  console.recolor_window(screen);
  console.select_window(puzzle_window);
  console.frame_window(frame);
  console.select_window(cursor_window);
  if (board_exists(ctx.facts)) {
    recolor_tiles(ctx);
  } else {
    build_start_board(ctx);
  }
}

}  // namespace puzzle
