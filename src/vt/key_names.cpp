/*
 * Maps a named key and its modifiers to the PC's extended scan code, by table for navigation and
 * function keys and by place in a keyboard row for Alt with a letter or digit. The modifier number
 * of a sequence goes through from_xterm_parameter first, and the result picks the column pc_key
 * reads. No state is kept between calls, and a combination without a code gives an empty optional.
 */
#include "vt/key_names.h"

#include <array>
#include <string_view>

#include "console/pc_keys.h"

namespace vt::term_keys {
namespace {

namespace scan = console::pc_keys::scan;

struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;  // 0: the PC has no such key
};

// F1-F10 with their modifiers, in rows of ten.
constexpr ScanCodes function_row(int n) {
  // The ten codes of a bank are consecutive and n counts from 1, so F3 is the bank's first code +
  // 2.
  const auto at = [n](std::uint8_t first) { return static_cast<std::uint8_t>(first + n - 1); };
  return {at(scan::f1), at(scan::shift_f1), at(scan::ctrl_f1), at(scan::alt_f1)};
}

// In the order of Key. As on the PC, Shift with a key of the navigation block gives the
// plain key.
// clang-format off
constexpr std::array<ScanCodes, 23> scan_codes = {{
    {scan::up, scan::up, scan::ctrl_up, scan::alt_up},
    {scan::down, scan::down, scan::ctrl_down, scan::alt_down},
    {scan::left, scan::left, scan::ctrl_left, scan::alt_left},
    {scan::right, scan::right, scan::ctrl_right, scan::alt_right},
    {scan::home, scan::home, scan::ctrl_home, scan::alt_home},
    {scan::end, scan::end, scan::ctrl_end, scan::alt_end},
    {scan::pgup, scan::pgup, scan::ctrl_pgup, scan::alt_pgup},
    {scan::pgdn, scan::pgdn, scan::ctrl_pgdn, scan::alt_pgdn},
    {scan::ins, scan::ins, scan::ctrl_ins, scan::alt_ins},
    {scan::del, scan::del, scan::ctrl_del, scan::alt_del},
    function_row(1), function_row(2), function_row(3), function_row(4), function_row(5),
    function_row(6), function_row(7), function_row(8), function_row(9), function_row(10),
    {scan::f11, scan::shift_f11, scan::ctrl_f11, scan::alt_f11},
    {scan::f12, scan::shift_f12, scan::ctrl_f12, scan::alt_f12},
    {scan::shift_tab, scan::shift_tab, 0, 0},
}};
// clang-format on

constexpr std::string_view letter_rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
// Scan codes follow the keyboard, not the alphabet, so each row has its own start, in the order of
// letter_rows.
constexpr std::uint8_t letter_row_start[] = {scan::alt_q, scan::alt_a, scan::alt_z};

}  // namespace

// 0 and 1 both mean no modifiers. 6 leaves bits 5, Shift and Ctrl; 9 leaves 8, read as Alt.
Modifiers from_xterm_parameter(int parameter) {
  const int bits = parameter >= 2 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

// The index is not checked: a new Key needs its row at the same place in scan_codes.
std::optional<KeyEvent> pc_key(Key key, Modifiers modifiers) {
  const ScanCodes& codes = scan_codes[static_cast<std::size_t>(key)];
  const std::uint8_t code = modifiers.alt     ? codes.alt
                            : modifiers.ctrl  ? codes.ctrl
                            : modifiers.shift ? codes.shift
                                              : codes.plain;
  // The winning modifier decides alone: Alt with Shift+Tab finds 0 and gives nothing rather than
  // the plain code.
  if (code == 0) return std::nullopt;
  return KeyEvent::extended(code);
}

std::optional<KeyEvent> pc_alt_key(std::uint8_t ascii) {
  if (ascii >= '1' && ascii <= '9') {
    return KeyEvent::extended(static_cast<std::uint8_t>(scan::alt_1 + ascii - '1'));
  }
  // '0' sorts before '1' in ASCII but its key follows '9', so the sum above cannot serve it.
  if (ascii == '0') return KeyEvent::extended(scan::alt_0);
  if (ascii == 0x1B) return KeyEvent::extended(scan::alt_esc);
  const char lower = static_cast<char>(ascii >= 'A' && ascii <= 'Z' ? ascii - 'A' + 'a' : ascii);
  for (std::size_t row = 0; row < 3; ++row) {
    const auto at = letter_rows[row].find(lower);
    if (at != std::string_view::npos) {
      // 'd' is at 2 in the second row, which gives alt_a + 2.
      return KeyEvent::extended(static_cast<std::uint8_t>(letter_row_start[row] + at));
    }
  }
  return std::nullopt;
}

}  // namespace vt::term_keys
