#pragma once

#include "common/random.h"
#include "context/context.h"
#include "keys/key.h"

// The two scrambles of the S and X keys; each press is one step.
namespace puzzle {

enum class ScrambleMode { expert = 1, constrained = 2 };

// Constrained: one random legal move, as the matching arrow key would make it, so the board
// stays as solvable as it was. Expert: two tiles jump across the board, which may change that.
void scramble(context::Context& ctx, ScrambleMode mode);

// 101..115, from round_to_int(r × 100) mod 15, so the cells are not drawn uniformly.
int random_cell(common::Random& random);
// up, left, down or right for (round_to_int(r × 10) mod 4) + 1 = 1..4.
keys::Key random_direction(common::Random& random);

// The tile of x jumps into the empty cell, a chirp, then the tile of y jumps into x. Nothing at
// all when x is the empty cell.
void double_jump(context::Context& ctx, int x, int y);

}  // namespace puzzle
