#pragma once

#include "context/context.h"
#include "keys/key.h"

namespace puzzle {

// "Work the Puzzle": the puzzle screen, the board (dealt on the first entry), and the keys
// until M, which leaves the background window current and cleared.
void play_puzzle(context::Context& ctx);

// Reads and handles keys until M or m.
void play_loop(context::Context& ctx);

// Acts on one key; `blank` is the empty cell when the key was read. True only for M and m.
// A pointer press on a legend acts as its key, one on a tile in the empty cell's row or
// column slides the tiles between, and any other press is a key without an action.
bool handle_key(context::Context& ctx, const keys::Key& key, int blank);

}  // namespace puzzle
