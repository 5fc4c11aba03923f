// Runs the terminal device for the pseudo-terminal tests: draws a test screen and echoes
// every decoded key character as a number ("27 ", extended keys as "0:72 ") on rows 3 and
// down, until Ctrl+Q. Exit status: 0 after Ctrl+Q, 1 when the device does not open, 3 when
// the input closes.
#include <cstdio>
#include <string>

#include "console/frame.h"
#include "console/speaker/speaker.h"
#include "console/terminal/terminal_device.h"

namespace {

using console::Frame;

void put(Frame& frame, int row, int col, const std::string& text, std::uint8_t attr) {
  for (unsigned char ch : text) {
    if (col >= console::screen_cols) break;
    frame.at(row, col++) = {ch, attr};
  }
}

Frame test_screen() {
  Frame frame;
  put(frame, 0, 0, "\xDA\xC4\xC4 keys \xC4\xC4\xBF", 0x1E);
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      frame.at(1, fg * 5 + bg % 5) = {'#', static_cast<std::uint8_t>(bg << 4 | fg)};
    }
  }
  frame.at(24, 79) = {'Z', 0x4F};
  frame.cursor_row = 3;
  frame.cursor_visible = true;
  return frame;
}

void echo(Frame& frame, const std::string& text) {
  for (char ch : text) {
    frame.at(frame.cursor_row, frame.cursor_col) = {static_cast<std::uint8_t>(ch), 0x07};
    if (++frame.cursor_col == console::screen_cols) {
      frame.cursor_col = 0;
      frame.cursor_row = frame.cursor_row == console::screen_rows - 2 ? 3 : frame.cursor_row + 1;
    }
  }
}

std::string key_text(console::TerminalDevice& device) {
  const int key = device.read_key_char();
  if (key != 0) return std::to_string(key) + " ";
  return "0:" + std::to_string(device.read_key_char()) + " ";
}

}  // namespace

int main() {
  std::string error;
  auto device = console::TerminalDevice::open(nullptr, error);
  if (!device) {
    std::fprintf(stderr, "pty_echo_program: %s\n", error.c_str());
    return 1;
  }
  Frame frame = test_screen();
  try {
    for (;;) {
      device->present(frame);
      const std::string text = key_text(*device);
      if (text == "17 ") break;
      echo(frame, text);
    }
  } catch (const console::InputClosed&) {
    device->restore();
    return 3;
  }
  device->restore();
  return 0;
}
