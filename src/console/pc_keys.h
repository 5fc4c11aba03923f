#pragma once

#include <cstdint>
#include <string_view>

// PC key characters as the keyboard delivers them: an ordinary key is its code, an extended
// key is 0 followed by its scan code. The one table of them: the key reader, the console's
// line editor and palette, the terminal's key decoder and the key scripts of tests use it.
namespace console::pc_keys {

using namespace std::string_view_literals;

// Codes of ordinary keys.
namespace ordinary {
inline constexpr std::uint8_t ctrl_c = 3;  // the break key
inline constexpr std::uint8_t ctrl_d = 4;
inline constexpr std::uint8_t ctrl_e = 5;
inline constexpr std::uint8_t backspace = 8;
inline constexpr std::uint8_t tab = 9;
inline constexpr std::uint8_t enter = 13;
inline constexpr std::uint8_t ctrl_s = 19;
inline constexpr std::uint8_t ctrl_x = 24;
inline constexpr std::uint8_t ctrl_z = 26;
inline constexpr std::uint8_t esc = 27;
inline constexpr std::uint8_t ctrl_backspace = 127;
}  // namespace ordinary

// Scan codes of extended keys. The function keys come in rows of ten: F1-F10 59-68,
// Shift+F1-F10 84-93, Ctrl+F1-F10 94-103, Alt+F1-F10 104-113.
namespace scan {
inline constexpr std::uint8_t alt_esc = 1;
inline constexpr std::uint8_t ctrl_at = 3;  // Ctrl+@ (Ctrl+2)
inline constexpr std::uint8_t shift_tab = 15;
// Alt with the letters, row by row of the keyboard: Q-P from 16, A-L from 30, Z-M from 44.
inline constexpr std::uint8_t alt_q = 16;
inline constexpr std::uint8_t alt_a = 30;
inline constexpr std::uint8_t alt_z = 44;
inline constexpr std::uint8_t f1 = 59;
inline constexpr std::uint8_t f10 = 68;
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t pgup = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t pgdn = 81;
inline constexpr std::uint8_t ins = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t shift_f1 = 84;
inline constexpr std::uint8_t ctrl_f1 = 94;
inline constexpr std::uint8_t alt_f1 = 104;
inline constexpr std::uint8_t ctrl_left = 115;
inline constexpr std::uint8_t ctrl_right = 116;
inline constexpr std::uint8_t ctrl_end = 117;
inline constexpr std::uint8_t ctrl_pgdn = 118;
inline constexpr std::uint8_t ctrl_home = 119;
inline constexpr std::uint8_t alt_1 = 120;  // Alt+1-Alt+9 120-128
inline constexpr std::uint8_t alt_0 = 129;
inline constexpr std::uint8_t ctrl_pgup = 132;
inline constexpr std::uint8_t f11 = 133;
inline constexpr std::uint8_t f12 = 134;
inline constexpr std::uint8_t shift_f11 = 135;
inline constexpr std::uint8_t shift_f12 = 136;
inline constexpr std::uint8_t ctrl_f11 = 137;
inline constexpr std::uint8_t ctrl_f12 = 138;
inline constexpr std::uint8_t alt_f11 = 139;
inline constexpr std::uint8_t alt_f12 = 140;
inline constexpr std::uint8_t ctrl_up = 141;
inline constexpr std::uint8_t ctrl_down = 145;
inline constexpr std::uint8_t ctrl_ins = 146;
inline constexpr std::uint8_t ctrl_del = 147;
inline constexpr std::uint8_t alt_home = 151;
inline constexpr std::uint8_t alt_up = 152;
inline constexpr std::uint8_t alt_pgup = 153;
inline constexpr std::uint8_t alt_left = 155;
inline constexpr std::uint8_t alt_right = 157;
inline constexpr std::uint8_t alt_end = 159;
inline constexpr std::uint8_t alt_down = 160;
inline constexpr std::uint8_t alt_pgdn = 161;
inline constexpr std::uint8_t alt_ins = 162;
inline constexpr std::uint8_t alt_del = 163;
}  // namespace scan

// One key press as the characters a key script holds.
namespace detail {
template <std::uint8_t... Codes>
inline constexpr char spelled[] = {static_cast<char>(Codes)...};
}  // namespace detail
template <std::uint8_t... Codes>
inline constexpr std::string_view press{detail::spelled<Codes...>, sizeof...(Codes)};

inline constexpr std::string_view enter = press<ordinary::enter>;
inline constexpr std::string_view esc = press<ordinary::esc>;
inline constexpr std::string_view tab = press<ordinary::tab>;
inline constexpr std::string_view backspace = press<ordinary::backspace>;
// The palette's diamond of control keys, and the end-of-input key of read_line.
inline constexpr std::string_view ctrl_e = press<ordinary::ctrl_e>;
inline constexpr std::string_view ctrl_x = press<ordinary::ctrl_x>;
inline constexpr std::string_view ctrl_s = press<ordinary::ctrl_s>;
inline constexpr std::string_view ctrl_d = press<ordinary::ctrl_d>;
inline constexpr std::string_view ctrl_z = press<ordinary::ctrl_z>;
inline constexpr std::string_view up = press<0, scan::up>;
inline constexpr std::string_view down = press<0, scan::down>;
inline constexpr std::string_view left = press<0, scan::left>;
inline constexpr std::string_view right = press<0, scan::right>;
inline constexpr std::string_view home = press<0, scan::home>;
inline constexpr std::string_view end = press<0, scan::end>;
inline constexpr std::string_view pgup = press<0, scan::pgup>;
inline constexpr std::string_view pgdn = press<0, scan::pgdn>;
inline constexpr std::string_view ins = press<0, scan::ins>;
inline constexpr std::string_view del = press<0, scan::del>;
inline constexpr std::string_view f1 = press<0, scan::f1>;
inline constexpr std::string_view f10 = press<0, scan::f10>;

}  // namespace console::pc_keys
