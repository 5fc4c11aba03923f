#pragma once

#include <cstdint>
#include <string>

namespace vt::legacy_glyphs {

// How a code page 437 character is drawn on a terminal that is not UTF-8: line drawing,
// shades and blocks, and the few symbols the set has, in DEC Special Graphics (which xterm,
// VTE, the Linux console, screen and tmux all know); everything else as the nearest ASCII
// character. The table is in legacy_glyphs.cpp.
struct Glyph {
  char byte;      // what is sent, always 0x20-0x7E
  bool graphics;  // sent with DEC Special Graphics as G0
};

Glyph of(std::uint8_t cp437);

inline constexpr const char* select_graphics = "\x1b(0";
inline constexpr const char* select_ascii = "\x1b(B";

// Whether drawing the character needs a G0 switch when `graphics_on` is what the terminal has.
bool needs_switch(std::uint8_t cp437, bool graphics_on);

// Appends the character's byte, switching G0 first where it needs it; `graphics_on` is what
// the terminal has, kept up to date.
void append(std::string& out, std::uint8_t cp437, bool& graphics_on);

}  // namespace vt::legacy_glyphs
