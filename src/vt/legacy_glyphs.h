#pragma once

#include <cstdint>
#include <string>

namespace vt::legacy_glyphs {

// How a code page 437 character is drawn on a terminal that is not UTF-8: line drawing,
// shades and blocks, and the few symbols the set has, in DEC Special Graphics (which xterm,
// VTE, the Linux console, screen and tmux all know); everything else as the nearest ASCII
// character. The table is in legacy_glyphs.cpp.
//
// The graphics set is G1, shifted in with SO and out with SI (a byte each), while G0 stays
// ASCII. Only its own glyphs (0x5F-0x7E) are written while it is shifted in: below 0x5F the
// terminals' tables differ (the Linux console and PuTTY draw '0' as a block, '+' ',' '-' '.'
// as arrows).
struct Glyph {
  char byte;      // what is sent, always 0x20-0x7E
  bool graphics;  // sent with DEC Special Graphics shifted in
};

Glyph of(std::uint8_t cp437);

inline constexpr const char* designate_graphics_g1 = "\x1b)0";
inline constexpr char shift_out = '\x0e';  // G1, the graphics, drawn from now on
inline constexpr char shift_in = '\x0f';   // G0, ASCII, again

// Whether drawing the character needs a shift when `graphics_on` is what the terminal has.
bool needs_switch(std::uint8_t cp437, bool graphics_on);

// Appends the character's byte, shifting first where it needs it; `graphics_on` is what the
// terminal has, kept up to date. G1 must already be the graphics set.
void append(std::string& out, std::uint8_t cp437, bool& graphics_on);

}  // namespace vt::legacy_glyphs
