#pragma once

#include "context/context.h"

namespace setup {

// "Color Setup": true once the seven colours were chosen and stored; false after the notice
// that the puzzle must be drawn first.
bool color_setup(context::Context& ctx);

}  // namespace setup
