#include "game_script.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/program.h"
#include "common/random.h"
#include "console/console.h"
#include "console/headless_device.h"
#include "console/pc_keys.h"

namespace bench {
namespace {

namespace keys = console::pc_keys;

using Steps = std::vector<Step>;

void add(Steps& steps, std::string_view kind, std::string_view keys_of_step) {
  steps.push_back({std::string(kind), std::string(keys_of_step)});
}

// Two steps that undo each other, `repeats` times in all.
void back_and_forth(Steps& steps, std::string_view kind, std::string_view there,
                    std::string_view back, int repeats) {
  for (int i = 0; i < repeats; ++i) add(steps, kind, i % 2 == 0 ? there : back);
}

void menu_moves(Steps& steps, int repeats) {
  back_and_forth(steps, menu_bar_move, keys::down, keys::up, repeats + repeats % 2);
}

// The empty cell starts at the bottom right: Right slides tile 15 into it, Left back.
void tile_moves(Steps& steps, int repeats) {
  back_and_forth(steps, tile_move, keys::right, keys::left, repeats + repeats % 2);
}

// From the main menu, through the seven palettes back to it; palette steps on the first
// (the whole screen's foreground), the second (the puzzle's background, black at first) and the
// fourth (tile 15's face).
void colour_setup(Steps& steps, int screen_steps, int tile_steps, int puzzle_steps = 0) {
  add(steps, "colour setup entry", "c");
  back_and_forth(steps, palette_step_screen, keys::down, keys::up, screen_steps + screen_steps % 2);
  for (int palette = 1; palette <= 7; ++palette) {
    add(steps, "palette enter", keys::enter);
    if (palette == 1) {
      back_and_forth(steps, palette_step_puzzle, keys::right, keys::left,
                     puzzle_steps + puzzle_steps % 2);
    }
    if (palette == 3)
      back_and_forth(steps, palette_step_tile, keys::down, keys::up, tile_steps + tile_steps % 2);
  }
}

// The sound setup from the main menu: the sweep plays on a cleared screen, then its text;
// Enter alone leaves.
void sound_setups(Steps& steps, int repeats) {
  for (int i = 0; i < repeats; ++i) {
    add(steps, sweep_screen, "s");
    add(steps, "leave sound setup", keys::enter);
  }
}

void quit(Steps& steps) { add(steps, "quit", "q"); }

}  // namespace

Steps full_session(int repeats) {
  Steps steps;
  menu_moves(steps, repeats);
  add(steps, first_puzzle_entry, "w");
  tile_moves(steps, repeats);
  add(steps, "leave puzzle", "m");
  for (int i = 0; i < repeats; ++i) {
    add(steps, puzzle_entry, "w");
    add(steps, "leave puzzle", "m");
  }
  colour_setup(steps, repeats, repeats, repeats);
  sound_setups(steps, repeats);
  quit(steps);
  return steps;
}

Steps session_of(Measured measured, int repeats) {
  Steps steps;
  switch (measured) {
    case Measured::menu_bar_moves: menu_moves(steps, repeats); break;
    case Measured::tile_moves:
      add(steps, first_puzzle_entry, "w");
      tile_moves(steps, repeats);
      add(steps, "leave puzzle", "m");
      break;
    case Measured::puzzle_entries:
      add(steps, first_puzzle_entry, "w");
      add(steps, "leave puzzle", "m");
      for (int i = 0; i < repeats; ++i) {
        add(steps, puzzle_entry, "w");
        add(steps, "leave puzzle", "m");
      }
      break;
    case Measured::palette_steps:
      add(steps, first_puzzle_entry, "w");
      add(steps, "leave puzzle", "m");
      colour_setup(steps, 0, repeats);
      break;
  }
  quit(steps);
  return steps;
}

void play_session(console::Device& device) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kavrin-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return;
  const std::filesystem::path dir = pattern;
  {
    app::Program program(dir, std::make_unique<common::ScriptedRandom>(std::vector<double>{0.5}));
    console::Console console(device);
    try {
      program.play(console);
    } catch (const console::ScriptExhausted&) {
      // The script ends the session; a script that stops short still leaves its figures.
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace bench
