// Placeholder until the play loop lands.
#include "puzzle/play_loop.h"

namespace puzzle {
void play_puzzle(common::Context&) {}
}  // namespace puzzle
