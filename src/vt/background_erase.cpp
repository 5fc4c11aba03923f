#include "vt/background_erase.h"

namespace vt {

bool erases_in_background_colour(std::string_view term) {
  for (const std::string_view family : {"xterm", "vte", "kitty", "foot", "tmux", "linux"}) {
    if (term.starts_with(family)) return true;
  }
  // GNU screen erases in the background colour only with bce on, which its TERM then says.
  return term.starts_with("screen") && term.find("bce") != std::string_view::npos;
}

}  // namespace vt
