#pragma once

#include <string_view>
#include <vector>

#include "console/device.h"
#include "recorded_session.h"

namespace bench {

// The kinds of step the figures are given for.
inline constexpr std::string_view tile_move = "tile move";
inline constexpr std::string_view menu_bar_move = "menu bar move";
inline constexpr std::string_view puzzle_entry = "puzzle entry";
inline constexpr std::string_view first_puzzle_entry = "first puzzle entry (deal)";
inline constexpr std::string_view palette_step_screen = "palette step (screen colour)";
inline constexpr std::string_view palette_step_tile = "palette step (tile face)";
inline constexpr std::string_view palette_step_puzzle = "palette: puzzle background";
inline constexpr std::string_view sweep_screen = "sound setup: the sweep screen";

// What the bench measures, in isolation: the keys that reach the state and `repeats` steps
// of one kind. Every kind but the entries comes back to where it started after two steps.
enum class Measured { tile_moves, menu_bar_moves, puzzle_entries, palette_steps };

// A whole session: the main menu, the puzzle, the colour setup, the sound setup and quit, with
// `repeats` steps of every measured kind.
std::vector<Step> full_session(int repeats);

// Only what leads to `measured`, then `repeats` of it, then a quick way out.
std::vector<Step> session_of(Measured measured, int repeats);

// Runs the program on `device` with its files in a fresh temporary directory, to the end of
// the script.
void play_session(console::Device& device);

}  // namespace bench
