// "Color Setup": the seven colour items chosen one by one on the palette, each previewed on
// the real screen element, then stored together.
#include "setup/color_setup.h"

#include <array>
#include <string_view>
#include <vector>

#include "common/int16.h"
#include "common/window_numbers.h"
#include "console/console.h"
#include "keys/key.h"
#include "puzzle/board.h"
#include "store/fact_store.h"

namespace setup {

namespace {

using store::ColorItem;

using console::PaletteTarget;

using common::background_window;
using common::puzzle_window;

constexpr int odd_sample_window = common::tile_window(15);
constexpr int even_sample_window = common::tile_window(14);

// The colours as the windows hold them after the dialogue.
struct Chosen {
  int bkgrd = 0;
  console::WindowInfo puzzle;
  console::WindowInfo odd_tile;
  console::WindowInfo even_tile;
};

// One step after the first: the prompt, the windows brought to the front (the last is the
// one recoloured), which part of it the palette sets, and where its colours are read back
// once the pair of steps for that window is done.
struct Step {
  std::string_view prompt;
  std::vector<int> windows;
  PaletteTarget part;
  console::WindowInfo Chosen::*read_back;
};

const std::array<Step, 6>& later_steps() {
  // clang-format off
  static const std::array<Step, 6> steps{{
      {"Select color for puzzle background", {puzzle_window}, PaletteTarget::interior, nullptr},
      {"Select color for puzzle frame", {puzzle_window}, PaletteTarget::frame, &Chosen::puzzle},
      {"Select color for ODD-numbered tile FACES", {puzzle_window, odd_sample_window},
       PaletteTarget::interior, nullptr},
      {"Select color for ODD-numbered tile BORDERS", {puzzle_window, odd_sample_window},
       PaletteTarget::frame, &Chosen::odd_tile},
      {"Select color for EVEN-numbered tile FACES",
       {puzzle_window, odd_sample_window, even_sample_window}, PaletteTarget::interior, nullptr},
      {"Select color for EVEN-numbered tile BORDERS",
       {puzzle_window, odd_sample_window, even_sample_window}, PaletteTarget::frame,
       &Chosen::even_tile},
  }};
  // clang-format on
  return steps;
}

bool refuse(console::Console& console) {
  // With no room for the notice, writing and closing would hit whatever window is current.
  const console::Rect notice{.row = 8, .col = 5, .height = 6, .width = 70};
  if (!console.open_window(common::color_setup_notice_window, {.attr = 7, .frame_attr = 7}, "",
                           notice)) {
    return false;
  }
  console.put_text("  Sorry -- Color Setup can be changed only after the puzzle has");
  console.put_newline();
  console.put_text("  been drawn. From the main menu, choose \"Work the Puzzle\".");
  console.put_newline();
  console.put_text("  When the puzzle is on-screen, press 'M' for menu.");
  console.put_newline();
  console.put_text("  Then reselect \"Color Setup\".                 (press a key now)  ");
  keys::take_key_press(console);
  console.close_window();
  return false;
}

void put_text_at(console::Console& console, int row, int col, std::string_view text) {
  console.move_cursor(row, col);
  console.put_text(text);
}

int choose_screen_color(console::Console& console) {
  console.select_window(background_window);
  put_text_at(console, 4, 35, "Use arrow keys to move around the");
  put_text_at(console, 5, 35, "color palette; 'Enter' selects the");
  put_text_at(console, 6, 35, "currently highlighted colors.");
  put_text_at(console, 8, 35, "Select color for screen background");
  console.pick_colors(PaletteTarget::interior);
  console.clear_window();
  return console.query_window().attr;
}

// Leaves the step's target window current, as the palette left it.
void run_step(console::Console& console, const Step& step) {
  console.select_window(background_window);
  console.clear_window();
  put_text_at(console, 21, 33, step.prompt);
  for (int window : step.windows) console.select_window(window);
  console.pick_colors(step.part);
}

Chosen run_dialogue(console::Console& console) {
  Chosen chosen;
  chosen.bkgrd = choose_screen_color(console);
  for (const Step& step : later_steps()) {
    run_step(console, step);
    if (step.read_back) chosen.*step.read_back = console.query_window();
  }
  console.select_window(background_window);
  console.clear_window();
  return chosen;
}

void store_colors(store::FactStore& facts, const Chosen& chosen) {
  const std::array<store::Colors, 7> colors{{
      {ColorItem::bkgrd, common::wrap16(chosen.bkgrd)},
      {ColorItem::p_bkgrd, common::wrap16(chosen.puzzle.attr)},
      {ColorItem::frame, common::wrap16(chosen.puzzle.frame_attr)},
      {ColorItem::wattr_odd_tile, common::wrap16(chosen.odd_tile.attr)},
      {ColorItem::frattr_odd_tile, common::wrap16(chosen.odd_tile.frame_attr)},
      {ColorItem::wattr_even_tile, common::wrap16(chosen.even_tile.attr)},
      {ColorItem::frattr_even_tile, common::wrap16(chosen.even_tile.frame_attr)},
  }};
  facts.remove_all_facts(store::FactKind::colors);
  for (const store::Colors& color : colors) facts.add_fact(color);
}

}  // namespace

bool color_setup(context::Context& ctx) {
  // The dialogue works on the puzzle's own windows, which exist only once it was drawn.
  if (!puzzle::board_exists(ctx.facts)) return refuse(ctx.console);
  store_colors(ctx.facts, run_dialogue(ctx.console));
  return true;
}

}  // namespace setup
