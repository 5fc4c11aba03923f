#pragma once

#include <cstdint>
#include <string>

// What a terminal key sequence names, before it becomes PC key characters.
namespace vt::term_keys {

enum class Key : std::uint8_t {
  up, down, left, right, home, end, pgup, pgdn, ins, del,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  shift_tab,
};

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// xterm's modifier parameter: 1 + (Shift 1 | Alt 2 | Ctrl 4); Meta (8) is read as Alt.
Modifiers from_xterm_parameter(int parameter);

// The PC key characters for a key with modifiers: 0 and the scan code, or nothing when the
// PC keyboard has no such combination. As the PC BIOS does, Alt wins over Ctrl, Ctrl over Shift.
std::string pc_key(Key key, Modifiers modifiers);

// Alt with an ordinary key (ESC and the key): letters and digits have PC scan codes.
std::string pc_alt_key(std::uint8_t ascii);

// 0 and a scan code.
inline std::string extended(std::uint8_t scan_code) {
  return std::string{'\0', static_cast<char>(scan_code)};
}

}  // namespace vt::term_keys
