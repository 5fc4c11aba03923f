#pragma once

#include <optional>

#include "console/frame.h"

// A press of the mouse's primary button, or a tap, on one cell of the 25 × 80 screen.
//
// Devices deliver it on the key path, as one value beyond every key character (those are
// 0-255), so that whatever waits for "any key" is ended by a press too, and a press is never
// taken for a key. Rows and columns count from 0 on the screen.
namespace console {

struct PointerPress {
  int row = 0;
  int col = 0;
  friend bool operator==(const PointerPress&, const PointerPress&) = default;
};

inline constexpr int first_pointer_code = 0x100;
inline constexpr int pointer_code_count = screen_rows * screen_cols;

constexpr bool on_screen(const PointerPress& press) {
  return press.row >= 0 && press.row < screen_rows && press.col >= 0 && press.col < screen_cols;
}

// The value a device hands over for a press; only for a press on the screen.
constexpr int pointer_code(const PointerPress& press) {
  return first_pointer_code + press.row * screen_cols + press.col;
}

// The press a value stands for; nothing for a key character.
constexpr std::optional<PointerPress> pointer_press_of(int code) {
  if (code < first_pointer_code || code >= first_pointer_code + pointer_code_count) {
    return std::nullopt;
  }
  const int cell = code - first_pointer_code;
  return PointerPress{cell / screen_cols, cell % screen_cols};
}

}  // namespace console
