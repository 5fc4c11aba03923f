#pragma once

#include <cstdint>

#include "console/pointer_press.h"

namespace console {

// One key or press as a device hands it over: an ordinary key's character, an extended key's
// scan code (pc_keys.h), or a press of the pointer on a cell of the screen. Console::wait_key
// turns it into the PC's key characters.
struct KeyEvent {
  enum class Kind : std::uint8_t { character, extended, press };

  Kind kind = Kind::character;
  std::uint8_t code = 0;  // the character or the scan code
  PointerPress at{};      // the cell pressed

  static constexpr KeyEvent character(std::uint8_t ch) { return {Kind::character, ch, {}}; }
  static constexpr KeyEvent extended(std::uint8_t scan_code) {
    return {Kind::extended, scan_code, {}};
  }
  static constexpr KeyEvent press(PointerPress cell) { return {Kind::press, 0, cell}; }

  constexpr bool is_character(std::uint8_t ch) const {
    return kind == Kind::character && code == ch;
  }
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Where keys arrive spelled as PC key characters (a test's key script, the page's keyboard),
// one event from the front of them: 0 comes with the scan code after it, a pointer_code is a
// press. next_code gives the next value, blocking or throwing as its source does.
template <typename NextCode>
KeyEvent key_event_from(NextCode&& next_code) {
  const int code = next_code();
  if (const auto cell = pointer_press_of(code)) return KeyEvent::press(*cell);
  if (code == 0) return KeyEvent::extended(static_cast<std::uint8_t>(next_code()));
  return KeyEvent::character(static_cast<std::uint8_t>(code));
}

}  // namespace console
