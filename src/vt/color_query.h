#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vt {

// The environment settles the colour depth with COLORTERM=truecolor or 24bit, a TERM ending in
// -direct, or TERM=linux; any other terminal is asked, since many show 24-bit colour without
// saying so (a stock xterm sets no COLORTERM, ssh passes none on).
bool color_depth_settled(std::string_view term, std::string_view colorterm);

// The questions asked at start, the device attributes last: every terminal answers those, and
// answers in the order asked, so their answer closes the wait. First whether the terminal
// speaks the kitty keyboard protocol and keeps synchronized updates (?2026); then, with
// Colors::ask, a 24-bit foreground set and read back with DECRQSS, the pen reset, and who the
// terminal is (DA2, XTVERSION), since many show 24-bit colour without saying so.
enum class Colors { settled, ask };
std::string start_query(Colors colors);

// How long the wait may take on a terminal that answers nothing at all.
inline constexpr std::chrono::milliseconds color_query_limit{100};

// Whether a DECRQSS answer (the control string between ESC P and ST, "1$r0;38:2::10:20:30m"
// from xterm) holds the foreground asked: the terminal keeps 24-bit colour. One that maps
// it onto its palette answers 38:5:n; one that does not know the request, 0$r.
bool answer_shows_truecolor(std::string_view control_string);

}  // namespace vt
