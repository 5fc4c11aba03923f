#pragma once

#include "common/context.h"

namespace puzzle {

// "Work the Puzzle": the puzzle screen, the board (dealt on the first entry), and the keys
// until M, which leaves the background window current and cleared.
void play_puzzle(common::Context& ctx);

}  // namespace puzzle
