#pragma once

#include "common/context.h"

namespace setup {

// "Color Setup": true once the seven colours were chosen and stored; false after the notice
// that the puzzle must be drawn first.
bool color_setup(common::Context& ctx);

}  // namespace setup
