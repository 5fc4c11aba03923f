// Placeholder until the board lands.
#include "puzzle/board.h"

namespace puzzle {
bool board_exists(const store::FactStore& facts) { return facts.count<store::Db>() > 0; }
}  // namespace puzzle
