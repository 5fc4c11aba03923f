#pragma once

#include <optional>
#include <string_view>

#include "vt/sgr_colors.h"
#include "vt/terminal_replies.h"

namespace vt {

// Terminals known by their answers (DA2, XTVERSION, and DA1 with TERM where they give nothing
// else), and how they draw 24-bit colour: exactly (PuTTY, st, rxvt-unicode, zutty, VTE,
// alacritty, Konsole) or on the 256-colour palette (mlterm draws 0,0,170 as 0000AF,
// terminology quantises). Nothing for a terminal not known, or one that passes colours on
// (tmux) or has no 24-bit colour (GNU screen).
struct KnownTerminal {
  std::string_view name;
  ColorMode draws;
};
std::optional<KnownTerminal> known_terminal(const TerminalAnswers& answers, std::string_view term);

// The colour mode to draw in: the environment's where it settles the depth, 24-bit where the
// terminal kept the 24-bit pen asked, else what the terminal is known to draw, else the
// environment's.
ColorMode answered_color_mode(ColorMode from_environment, const TerminalAnswers& answers,
                              std::string_view term);

// Whether frames go in synchronized updates: unless the terminal said it has none (DECRQM
// ?2026 not recognised, or permanently reset); one that did not answer keeps them, as
// terminals without them ignore them.
bool keeps_sync_updates(const TerminalAnswers& answers);

}  // namespace vt
