#pragma once

#include <string_view>

namespace vt {

// Whether the terminal TERM names fills erased cells with the current background colour
// (xterm and what calls itself xterm, VTE, kitty, foot, tmux, GNU screen with bce on, the
// Linux console). Where not known, no: blanks are written instead.
bool erases_in_background_colour(std::string_view term);

}  // namespace vt
