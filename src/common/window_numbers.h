#pragma once

// The program's own console windows, all in one place so that no two parts pick the same
// number. The console keeps 1-127 for the program.
namespace common {

inline constexpr int puzzle_window = 30;
inline constexpr int cursor_window = 31;              // the cursor cell in the puzzle's corner
inline constexpr int background_window = 32;          // the whole screen, behind everything
inline constexpr int color_setup_notice_window = 55;  // "the puzzle must be drawn first"
inline constexpr int menu_window = 81;

// Tile k (1..15) lives in window 100 + k wherever it moves.
constexpr int tile_window(int tile) { return 100 + tile; }

}  // namespace common
