/*
 * Runs a session from the title screen to the saved settings. show_title_screen comes first: it
 * opens the background window and makes sure there is a sound duration. main_menu_loop then shows
 * the menu again and again, and run_menu_choice starts the puzzle, a setup or an info page, all
 * working on the console and the fact store of the same context. Choosing Quit removes the facts
 * of this run and saves the rest.
 */
#include "app/shell.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/popup_menu.h"
#include "common/window_numbers.h"
#include "console/console.h"
#include "info/info_pages.h"
#include "puzzle/play_loop.h"
#include "scheme/color_scheme.h"
#include "setup/color_setup.h"
#include "setup/sound_setup.h"
#include "store/fact_store.h"

namespace app {
namespace {

using store::ColorItem;
using store::FactKind;

// The order matters, as the number popup_menu returns is cast straight to MenuChoice. Each item's
// first capital is its key, and these are all different: W, C, S, P, M, Q.
constexpr std::array<std::string_view, 6> main_menu_items = {
    "Work the Puzzle", "Color Setup",   "Sound Setup",
    "Program info",    "Money matters", "Quit, for now....",
};
constexpr std::string_view main_menu_title = "KAVRIN v.2.0";
constexpr int main_menu_row = 8;
constexpr int main_menu_col = 32;

// Facts that belong to one run: the board and the tune.
constexpr std::array<FactKind, 5> run_only_kinds = {FactKind::db, FactKind::blank, FactKind::notes,
                                                    FactKind::factor, FactKind::octave};

int window_attr_of(const store::FactStore& facts, int n, ColorItem item, int fallback) {
  const auto colors = scheme::item_colors(facts, n, item);
  return colors ? colors->window_attr : fallback;
}

int frame_attr_of(const store::FactStore& facts, int n, ColorItem item, int fallback) {
  const auto colors = scheme::item_colors(facts, n, item);
  return colors ? colors->frame_attr : fallback;
}

}  // namespace

Shell::Shell(context::Context& ctx, std::filesystem::path settings_file)
    : ctx_(ctx), settings_file_(std::move(settings_file)) {}

void Shell::show_title_screen() {
  const int background = window_attr_of(ctx_.facts, 0, ColorItem::bkgrd, 0x07);
  ctx_.console.open_window(
      common::background_window, {.attr = background, .frame_attr = 0}, "",
      {.row = 0, .col = 0, .height = console::screen_rows, .width = console::screen_cols});
  ctx_.console.move_cursor(24, 12);
  ctx_.console.put_text(title_notice);
  // Added only when the loaded files brought no duration, so a saved one is kept.
  if (!ctx_.facts.first<store::Duration>()) {
    ctx_.facts.add_fact(store::Duration{default_duration});
  }
}

std::optional<store::SaveError> Shell::main_menu_loop() {
  // Taken once: colours changed during the run reach the menu at the next start.
  const int attr = window_attr_of(ctx_.facts, 1, ColorItem::tile, 0x70);
  // The menu borrows its colours from two tiles: the window from tile 1, the frame from tile 2.
  const int frame_attr = frame_attr_of(ctx_.facts, 2, ColorItem::tile, 0x07);
  for (;;) {
    const auto choice =
        static_cast<MenuChoice>(popup_menu(ctx_.console, main_menu_row, main_menu_col, attr,
                                           frame_attr, main_menu_items, main_menu_title, 0)
                                    .value_or(0));
    // Quit is handled here and not through run_menu_choice, whose bool would lose the reason for a
    // failed save. Esc gives 0 and only brings the menu back.
    if (choice == MenuChoice::quit) break;
    run_menu_choice(choice);
  }
  if (auto error = quit()) return error;
  ctx_.console.clear_window();
  return std::nullopt;
}

// True when the choice was carried out; false for none, for a value that is no choice and for a
// quit whose save failed.
bool Shell::run_menu_choice(MenuChoice choice) {
  switch (choice) {
    case MenuChoice::none: return false;
    case MenuChoice::work_the_puzzle: puzzle::play_puzzle(ctx_); return true;
    case MenuChoice::color_setup: setup::color_setup(ctx_); return true;
    case MenuChoice::sound_setup: setup::sound_setup(ctx_); return true;
    case MenuChoice::program_info:
      ctx_.console.clear_window();
      info::show_info_page(ctx_.console, info::Page::program_page);
      return true;
    case MenuChoice::money_matters:
      ctx_.console.clear_window();
      info::show_info_page(ctx_.console, info::Page::notice_page);
      return true;
    case MenuChoice::quit: return !quit();
  }
  return false;
}

// Reads the same list that quit removes, so the two cannot disagree.
bool kept_at_quit(FactKind kind) {
  return std::find(run_only_kinds.begin(), run_only_kinds.end(), kind) == run_only_kinds.end();
}

std::optional<store::SaveError> Shell::quit() {
  // The facts go from the live store, not from a copy, so the board and the tune are gone
  // afterwards even if saving fails.
  for (FactKind kind : run_only_kinds) ctx_.facts.remove_all_facts(kind);
  return store::save_facts(ctx_.facts, settings_file_);
}

}  // namespace app
