#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/frame.h"
#include "vt/sgr_colors.h"
#include "vt/sgr_pen.h"

namespace vt {

using console::Frame;

// How characters reach the terminal: as UTF-8, or, where the locale is not UTF-8, as ASCII
// and DEC Special Graphics (legacy_glyphs.h).
enum class Charset { utf8, legacy };

// Where and how the 80 × 25 screen is drawn in the terminal.
struct RenderTarget {
  ColorMode mode = ColorMode::ansi16;
  int origin_row = 0;  // terminal row of screen row 0 (0-based), for centring
  int origin_col = 0;
  Charset charset = Charset::utf8;
  // Erased cells take the pen's background colour (background_erase.h): runs of blanks may be
  // erased (ECH, EL, ED) rather than written.
  bool background_erase = false;
  // Each frame is one synchronized update (CSI ?2026h ... l); off where the terminal says it
  // has none.
  bool sync_updates = true;
  // The terminal's size, 0 where not known: a line or the screen is erased to its end only
  // where the terminal's end is the screen's.
  int terminal_rows = 0;
  int terminal_cols = 0;
};

// What a frame leaves in the terminal that the next one can build on: the SGR state, where
// the cursor is, and whether G1 holds the line-drawing set. Forget it (a default state)
// whenever anything else was written; a frame drawn without a previous one forgets it itself.
struct RenderState {
  std::optional<PenState> pen;
  // Terminal cells from 0; -1 where not known. The column is not known after a write to the
  // screen's last column, where the cursor may stick or wait to wrap.
  int cursor_row = -1;
  int cursor_col = -1;
  bool graphics_in_g1 = false;
};

// The bytes that turn the terminal showing `previous` into one showing `next`: only cells that
// look different, in runs, with the fewest cursor moves and SGR changes, wrapped in one
// synchronized update where the target keeps them, the cursor placed at the end. Empty when
// nothing changed. Without a previous frame the terminal is cleared, its scrolling region
// reset and everything drawn.
//
// The cursor is hidden or shown only when that changes (and hidden while a whole frame is
// drawn); a visible cursor stays up while cells change, as the synchronized update shows
// the frame at once. Moves are relative (CR, BS, CSI C/D/A/B) where that is shorter. LF is
// never a move: xterm handles its X events after each one, which costs it more than the
// bytes of CSI B.
//
// A blank shows no foreground, so blanks are sent with whatever foreground the pen has, except
// under a visible cursor, which many terminals colour from the cell's foreground. A glyph in
// its own background colour is a blank. Where the pen's colours are those of a cell swapped,
// reverse video swaps them back (SGR 7, 27).
//
// With autowrap off the cursor stays on the last column after writing there, so the renderer
// moves absolutely after column 80 and never prints past the last cell.
//
// In the legacy charset a frame that shifted in the line-drawing set shifts it out before it
// ends, so whatever is written next (a notice, the shell) is plain ASCII.
std::string render_frame(const Frame* previous, const Frame& next, const RenderTarget& target,
                         RenderState& state);
// The same, from an unknown SGR state.
std::string render_frame(const Frame* previous, const Frame& next, const RenderTarget& target);

// A terminal too small for the screen shows this notice instead, until it is enlarged.
std::string render_size_notice(int rows, int cols, Charset charset = Charset::utf8);

inline constexpr const char* size_notice_text = "enlarge the terminal to at least 80 \u00d7 25";

}  // namespace vt
