#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vt {

// How the terminal is told colours.
enum class ColorMode {
  truecolor,      // 24-bit SGR: the exact CGA colours
  palette256,     // the nearest colours of xterm's 256-colour cube and grey ramp
  ansi16,         // 30-37 and 90-97, backgrounds 40-47
  linux_console,  // 8 colours; bold for the bright foregrounds
};

// From the environment as terminal programs read it: TERM=linux is the Linux console,
// COLORTERM=truecolor/24bit or a TERM ending in -direct gives 24-bit colour, a TERM ending in
// 256color the 256 palette.
ColorMode color_mode_for(std::string_view term, std::string_view colorterm);

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The CGA colour of a PC colour number 0-15 (6 is brown, AA5500, not dark yellow).
Rgb cga_rgb(int pc_color);

// PC colour numbers have blue in bit 0 and red in bit 2; ANSI the other way round.
inline int ansi_color(int pc_color) {
  return (pc_color & 0x0A) | ((pc_color & 1) << 2) | ((pc_color & 4) >> 2);
}

// The 256-palette index (16-255) nearest to a PC colour.
int palette256_color(int pc_color);

// The SGR parameters that select a PC foreground (0-15) or background (0-7) colour.
void append_foreground(std::string& out, int pc_color, ColorMode mode);
void append_background(std::string& out, int pc_color, ColorMode mode);

}  // namespace vt
