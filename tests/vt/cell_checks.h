#pragma once

// Whether a libvterm cell shows the colours of a PC attribute, in each way of sending colour.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "support/vterm_screen.h"
#include "vt/sgr_colors.h"

namespace terminal_testing {

using testing_support::Rgb;
using testing_support::VtermScreen;
using vt::ColorMode;

inline constexpr std::array<Rgb, 16> cga = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};
// ANSI index of PC colours 0-7: black blue green cyan red magenta brown grey.
inline constexpr std::array<int, 8> ansi_of_pc = {0, 4, 2, 6, 1, 5, 3, 7};

inline bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

inline bool foreground_ok(const VtermScreen& vt, const VTermScreenCell& cell, int fg,
                          ColorMode mode) {
  VTermColor c = cell.fg;
  switch (mode) {
    case ColorMode::truecolor: return VTERM_COLOR_IS_RGB(&c) && vt.rgb(c) == cga[fg];
    case ColorMode::palette256:
      // The cube has no 0x55 level: its nearest, 95, is 40 away.
      return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx >= 16 && near(vt.rgb(c), cga[fg], 40);
    case ColorMode::ansi16:
      return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx == (fg & 8) + ansi_of_pc[fg & 7];
    case ColorMode::linux_console:
      return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx == ansi_of_pc[fg & 7] &&
             bool(cell.attrs.bold) == bool(fg & 8);
  }
  return false;
}

inline bool background_ok(const VtermScreen& vt, const VTermScreenCell& cell, int bg,
                          ColorMode mode) {
  VTermColor c = cell.bg;
  switch (mode) {
    case ColorMode::truecolor: return VTERM_COLOR_IS_RGB(&c) && vt.rgb(c) == cga[bg];
    case ColorMode::palette256:
      return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx >= 16 && near(vt.rgb(c), cga[bg], 40);
    case ColorMode::ansi16:
    case ColorMode::linux_console:
      return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx == ansi_of_pc[bg];
  }
  return false;
}

// What a cell shows: a blank shows no foreground (and, but on the Linux console, no blink).
enum class Seen { everything, as_blank };

// What is wrong with the colours a terminal cell shows for a PC attribute, or "".
// The colours as the terminal shows them: reverse video swaps them back.
inline VTermScreenCell as_shown(VTermScreenCell cell) {
  if (cell.attrs.reverse) std::swap(cell.fg, cell.bg);
  cell.attrs.reverse = 0;
  return cell;
}

inline std::string colour_error(const VtermScreen& vt, const VTermScreenCell& stored, int attr,
                                ColorMode mode, Seen seen = Seen::everything) {
  const VTermScreenCell cell = as_shown(stored);
  const bool whole = seen == Seen::everything;
  bool ok = background_ok(vt, cell, (attr >> 4) & 7, mode) &&
            (!whole || foreground_ok(vt, cell, attr & 15, mode));
  if ((whole || mode == ColorMode::linux_console) && bool(cell.attrs.blink) != bool(attr & 0x80)) {
    ok = false;
  }
  if (ok) return {};
  VTermColor cfg = cell.fg, cbg = cell.bg;
  char text[96];
  const Rgb f = vt.rgb(cfg), b = vt.rgb(cbg);
  std::snprintf(text, sizeof text,
                "attr %02X shows fg %02X%02X%02X bg %02X%02X%02X blink %d bold %d", attr, f.r, f.g,
                f.b, b.r, b.g, b.b, int(cell.attrs.blink), int(cell.attrs.bold));
  return text;
}

}  // namespace terminal_testing
