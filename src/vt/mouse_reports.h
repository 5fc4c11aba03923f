#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// Mouse reports, as a terminal sends them once reporting is on (terminal_modes.h): the SGR
// form CSI < b;x;y M for a press and ... m for a release, with x and y counted from 1.
namespace vt {

// Whether the terminal is asked to report mouse presses: on unless the user said no. While it
// is on, most terminals keep selecting text for Shift with the mouse.
enum class MouseReporting { on, off };

}  // namespace vt

namespace vt::term_mouse {

// A cell of the terminal, counted from 0.
struct TerminalCell {
  int row = 0;
  int col = 0;
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

// Where the primary button went down, from an SGR report's parameters ("<0;12;5") and final
// byte; nothing for a release, another button, the wheel, motion or a malformed report.
std::optional<TerminalCell> sgr_press(std::string_view parameters, char final_byte);

// The old X10 form, CSI M and then three raw bytes (32 + the button code, 32 + x, 32 + y),
// comes from terminals that ignore the SGR request (Eterm, old rxvt). It is read whole, so
// that its bytes never arrive as keys, and a press of the primary button is taken as in the
// SGR form; a release (button 3) and the rest are dropped.
inline constexpr std::size_t x10_report_bytes = 3;
std::optional<TerminalCell> x10_press(std::string_view report_bytes);

}  // namespace vt::term_mouse
