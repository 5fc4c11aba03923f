#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace console {

inline constexpr int screen_rows = 25;
inline constexpr int screen_cols = 80;

// One character cell of the PC text screen: a code page 437 byte and a colour attribute
// (bits 0-3 foreground, 4-6 background, 7 blink).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The whole screen as the device is to show it, with the text cursor.
struct Frame {
  std::array<Cell, screen_rows * screen_cols> cells{};
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_visible = false;

  Cell& at(int row, int col) { return cells[static_cast<std::size_t>(row * screen_cols + col)]; }
  const Cell& at(int row, int col) const {
    return cells[static_cast<std::size_t>(row * screen_cols + col)];
  }
  // The characters of cells [col, col + length) of a row, as CP437 bytes.
  std::string text(int row, int col = 0, int length = screen_cols) const {
    std::string out;
    for (int c = col; c < col + length && c < screen_cols; ++c)
      out += static_cast<char>(at(row, c).ch);
    return out;
  }
  friend bool operator==(const Frame&, const Frame&) = default;
};

}  // namespace console
