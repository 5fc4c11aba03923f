/*
 * Turns PC colour numbers into the parameter text of SGR sequences, in the form each colour mode
 * understands. Truecolor sends the CGA values as they are, the 256 palette goes through a
 * nearest-match table built at compile time, and the other two modes renumber the low three bits
 * for ANSI. The append functions write neither the CSI nor a closing ';', so their caller must add
 * both.
 */
#include "vt/sgr_colors.h"

#include <array>

namespace vt {
namespace {

// clang-format off
constexpr std::array<Rgb, 16> cga = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

// xterm's fixed palette above the 16 themable colours.
constexpr Rgb palette256_rgb(int index) {
  if (index >= 232) {
    // Runs from 8 at index 232 to 238 at 255, so it fits a byte.
    const auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {level, level, level};
  }
  constexpr std::uint8_t levels[] = {0, 95, 135, 175, 215, 255};
  // Three base-6 digits, red highest: index 130 is 114 here, digits 3, 1, 0, giving 175, 95, 0,
  // the match for brown.
  const int cube = index - 16;
  return {levels[cube / 36], levels[cube / 6 % 6], levels[cube % 6]};
}

constexpr int distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

constexpr int nearest_palette256(Rgb colour) {
  int best = 16;
  for (int index = 17; index < 256; ++index) {
    // The strict comparison lets the lowest index win a tie.
    if (distance(palette256_rgb(index), colour) < distance(palette256_rgb(best), colour)) {
      best = index;
    }
  }
  return best;
}

constexpr std::array<int, 16> palette256_table = [] {
  std::array<int, 16> table{};
  for (std::size_t pc = 0; pc < 16; ++pc) table[pc] = nearest_palette256(cga[pc]);
  return table;
}();

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

void append_rgb(std::string& out, Rgb c) {
  out += std::to_string(c.r);
  out += ';';
  out += std::to_string(c.g);
  out += ';';
  out += std::to_string(c.b);
}

}  // namespace

ColorMode color_mode_for(std::string_view term, std::string_view colorterm) {
  // Tested first, so a COLORTERM value cannot override the Linux console.
  if (term == "linux" || term.starts_with("linux-")) return ColorMode::linux_console;
  if (colorterm == "truecolor" || colorterm == "24bit" || ends_with(term, "-direct")) {
    return ColorMode::truecolor;
  }
  if (ends_with(term, "256color")) return ColorMode::palette256;
  return ColorMode::ansi16;
}

// The mask keeps the index inside the table whatever the number.
Rgb cga_rgb(int pc_color) { return cga[static_cast<std::size_t>(pc_color & 15)]; }

int palette256_color(int pc_color) {
  return palette256_table[static_cast<std::size_t>(pc_color & 15)];
}

void append_foreground(std::string& out, int pc_color, ColorMode mode) {
  switch (mode) {
    case ColorMode::truecolor:
      out += "38;2;";
      append_rgb(out, cga_rgb(pc_color));
      break;
    case ColorMode::palette256: out += "38;5;" + std::to_string(palette256_color(pc_color)); break;
    case ColorMode::ansi16:
      // Bright red, 12, becomes 90 + 1 = 91.
      out += std::to_string((pc_color & 8 ? 90 : 30) + ansi_color(pc_color & 7));
      break;
    // Bit 3 is dropped here; the pen sends it as bold.
    case ColorMode::linux_console: out += std::to_string(30 + ansi_color(pc_color & 7)); break;
  }
}

void append_background(std::string& out, int pc_color, ColorMode mode) {
  switch (mode) {
    case ColorMode::truecolor:
      out += "48;2;";
      append_rgb(out, cga_rgb(pc_color));
      break;
    case ColorMode::palette256: out += "48;5;" + std::to_string(palette256_color(pc_color)); break;
    case ColorMode::ansi16:
    case ColorMode::linux_console: out += std::to_string(40 + ansi_color(pc_color & 7)); break;
  }
}

}  // namespace vt
