#pragma once

#include <cstdint>
#include <optional>

#include "console/key_event.h"

// What a terminal key sequence names, before it becomes a PC key.
namespace vt::term_keys {

using console::KeyEvent;

// clang-format off
enum class Key : std::uint8_t {
  up, down, left, right, home, end, pgup, pgdn, ins, del,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  shift_tab,
};
// clang-format on

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// xterm's modifier parameter: 1 + (Shift 1 | Alt 2 | Ctrl 4); Meta (8) is read as Alt.
Modifiers from_xterm_parameter(int parameter);

// The PC's extended key for a key with modifiers, or nothing when the PC keyboard has no such
// combination. As the PC BIOS does, Alt wins over Ctrl, Ctrl over Shift.
std::optional<KeyEvent> pc_key(Key key, Modifiers modifiers);

// Alt with an ordinary key (ESC and the key): letters and digits have PC scan codes.
std::optional<KeyEvent> pc_alt_key(std::uint8_t ascii);

}  // namespace vt::term_keys
