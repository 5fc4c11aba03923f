#pragma once

// The console's inner state, shared by the files that implement Console.

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/device.h"
#include "console/key_event.h"
#include "console/window_stack.h"

namespace console {

enum class CursorView { hidden, as_set };

// Window numbers 1-127 are the program's; the palette needs one of its own beyond them.
inline constexpr int palette_window_number = 128;

struct Console::Impl {
  explicit Impl(Device& d) : device(d) {}

  // Any number; the public open_window keeps the program's to 1-127.
  bool open(int number, int attr, int frame_attr, std::string_view title, const Rect& outer);
  void put_char(std::uint8_t ch);
  void put_text(std::string_view text);
  void present(CursorView view);
  KeyEvent wait_key(CursorView view);

  Device& device;
  WindowStack stack;
  bool cursor_shown = true;
  // The second character of an extended key wait_key has handed out the 0 of.
  std::optional<std::uint8_t> scan_code_due;
};

}  // namespace console
