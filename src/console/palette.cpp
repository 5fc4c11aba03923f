#include "console/console.h"
#include "console/console_state.h"

namespace console {

void Console::pick_colors(int) {}

}  // namespace console
