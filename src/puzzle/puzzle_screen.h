#pragma once

#include <optional>

#include "context/context.h"

// What the player sees while working the puzzle: the key legends in the background window,
// the framed puzzle window, the one-cell cursor window in its corner, and the tile windows.
namespace puzzle {

// Writes the legends into the current window (the background window) and opens the puzzle
// window and the cursor cell, replacing those of an earlier entry.
void draw_puzzle_screen(context::Context& ctx);

// The key whose legend ("M = menu", "S = scramble", "X = expert scramble") covers a screen
// position: 'M', 'S' or 'X'; nothing elsewhere.
std::optional<char> legend_key_at(int row, int col);

// Repaints the screen colour and the puzzle frame; brings back and recolours every tile when
// the board exists, else deals the start board.
void show_board(context::Context& ctx);

}  // namespace puzzle
