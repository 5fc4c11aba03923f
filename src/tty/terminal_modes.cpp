#include "tty/terminal_modes.h"

namespace tty {
using vt::ColorMode;
using vt::MouseReporting;

termios raw_mode_of(const termios& original) {
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

termios raw_output_mode_of(const termios& original) {
  termios raw = original;
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  return raw;
}

std::uint8_t erase_byte_of(const termios& original) {
  return original.c_cc[VERASE] == 0x08 ? 0x08 : 0x7F;
}

namespace {

// Button presses and releases (1000), reported as CSI < b;x;y M and m (1006).
constexpr std::string_view mouse_on = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view mouse_off = "\x1b[?1006l\x1b[?1000l";

bool reports_mouse(ColorMode mode, MouseReporting mouse) {
  return mouse == MouseReporting::on && mode != ColorMode::linux_console;
}

}  // namespace

std::string enter_sequence(ColorMode mode, MouseReporting mouse) {
  std::string out = mode == ColorMode::linux_console ? "" : "\x1b[?1049h\x1b[?1036h";
  if (reports_mouse(mode, mouse)) out += mouse_on;
  out += "\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
  return out;
}

std::string leave_sequence(ColorMode mode, MouseReporting mouse) {
  // A frame cut short by a signal may have left a synchronized update open, or G0 on DEC
  // Special Graphics.
  std::string out = "\x1b[?2026l\x1b(B\x1b[0m";
  if (mode == ColorMode::linux_console) {
    out += "\x1b[2J\x1b[H";
  } else {
    out += "\x1b[?1036l";
  }
  if (reports_mouse(mode, mouse)) out += mouse_off;
  out += "\x1b[?7h\x1b[?25h";
  if (mode != ColorMode::linux_console) out += "\x1b[?1049l";
  return out;
}

}  // namespace tty
