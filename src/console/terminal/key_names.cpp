/*
 * Translates keys and modifiers from the terminal into the PC's key characters. A modifier
 * parameter becomes Modifiers, pc_key uses them to pick a column of a table, and pc_alt_key works
 * out the code from an ASCII character. Both return an empty string when they have no code for the
 * key.
 */
#include "console/terminal/key_names.h"

#include <array>
#include <string_view>

namespace console::term_keys {
namespace {

struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;  // 0: the PC has no such key
};

// In the order of Key.
constexpr std::array<ScanCodes, 23> scan_codes = {{
    {72, 72, 141, 152},   // up
    {80, 80, 145, 160},   // down
    {75, 75, 115, 155},   // left
    {77, 77, 116, 157},   // right
    {71, 71, 119, 151},   // home
    {79, 79, 117, 159},   // end
    {73, 73, 132, 153},   // pgup
    {81, 81, 118, 161},   // pgdn
    {82, 82, 146, 162},   // ins
    {83, 83, 147, 163},   // del
    {59, 84, 94, 104},    // f1
    {60, 85, 95, 105},    // f2
    {61, 86, 96, 106},    // f3
    {62, 87, 97, 107},    // f4
    {63, 88, 98, 108},    // f5
    {64, 89, 99, 109},    // f6
    {65, 90, 100, 110},   // f7
    {66, 91, 101, 111},   // f8
    {67, 92, 102, 112},   // f9
    {68, 93, 103, 113},   // f10
    {133, 135, 137, 139}, // f11
    {134, 136, 138, 140}, // f12
    {15, 15, 0, 0},       // shift_tab
}};

constexpr std::string_view letter_rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
// Codes run on along each row, so 's', at index 1 of the second, gives 30 + 1 = 31.
constexpr std::uint8_t letter_row_start[] = {16, 30, 44};

}  // namespace

// The parameter is 1 plus a bit mask in which both 2 and 8 count as Alt: 6 leaves 5, Shift and
// Ctrl. Below 2 there are no modifiers.
Modifiers from_xterm_parameter(int parameter) {
  const int bits = parameter >= 2 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

std::string pc_key(Key key, Modifiers modifiers) {
  const ScanCodes& codes = scan_codes[static_cast<std::size_t>(key)];
  // A press has one code, so Alt wins over Ctrl and Ctrl over Shift: Ctrl+Shift+F1 gives 94.
  const std::uint8_t code = modifiers.alt    ? codes.alt
                            : modifiers.ctrl  ? codes.ctrl
                            : modifiers.shift ? codes.shift
                                              : codes.plain;
  return code == 0 ? std::string{} : extended(code);
}

std::string pc_alt_key(std::uint8_t ascii) {
  if (ascii >= '1' && ascii <= '9') return extended(static_cast<std::uint8_t>(120 + ascii - '1'));
  if (ascii == '0') return extended(129);
  if (ascii == 0x1B) return extended(scan_alt_esc);
  const char lower = static_cast<char>(ascii >= 'A' && ascii <= 'Z' ? ascii - 'A' + 'a' : ascii);
  for (std::size_t row = 0; row < 3; ++row) {
    const auto at = letter_rows[row].find(lower);
    if (at != std::string_view::npos) {
      return extended(static_cast<std::uint8_t>(letter_row_start[row] + at));
    }
  }
  return {};
}

}  // namespace console::term_keys
