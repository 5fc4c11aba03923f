#pragma once

#include <string_view>

// PC key characters as the keyboard delivers them: an extended key is 0 followed by its scan
// code. Handy for key scripts in tests and for the terminal's key decoder.
namespace console::pc_keys {

using namespace std::string_view_literals;

inline constexpr std::string_view enter = "\r"sv;
inline constexpr std::string_view esc = "\x1b"sv;
inline constexpr std::string_view tab = "\t"sv;
inline constexpr std::string_view backspace = "\x08"sv;
// The palette's diamond of control keys, and the end-of-input key of read_line.
inline constexpr std::string_view ctrl_e = "\x05"sv;
inline constexpr std::string_view ctrl_x = "\x18"sv;
inline constexpr std::string_view ctrl_s = "\x13"sv;
inline constexpr std::string_view ctrl_d = "\x04"sv;
inline constexpr std::string_view ctrl_z = "\x1a"sv;
inline constexpr std::string_view up = "\0\x48"sv;
inline constexpr std::string_view down = "\0\x50"sv;
inline constexpr std::string_view left = "\0\x4b"sv;
inline constexpr std::string_view right = "\0\x4d"sv;
inline constexpr std::string_view home = "\0\x47"sv;
inline constexpr std::string_view end = "\0\x4f"sv;
inline constexpr std::string_view pgup = "\0\x49"sv;
inline constexpr std::string_view pgdn = "\0\x51"sv;
inline constexpr std::string_view ins = "\0\x52"sv;
inline constexpr std::string_view del = "\0\x53"sv;
inline constexpr std::string_view f1 = "\0\x3b"sv;
inline constexpr std::string_view f10 = "\0\x44"sv;

}  // namespace console::pc_keys
