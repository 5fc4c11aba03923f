// A fixture for the browser device alone: it shows the key characters it reads and, on a
// few keys, a test pattern, every glyph, the cursor or a row of tones, so the page tests can
// check the device without the game's state getting in the way.
#include <emscripten.h>

#include <deque>
#include <string>

#include "browser/browser_device.h"
#include "console/frame.h"

namespace {

using console::Frame;

void write(Frame& frame, int row, int col, const std::string& text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) < console::screen_cols;
       ++i) {
    frame.at(row, col + static_cast<int>(i)) = {static_cast<std::uint8_t>(text[i]), attr};
  }
}

// Rows 2-17: every attribute, as a blank cell (its background) and a full block (its
// foreground) side by side. Row 19: the line characters 0xB0-0xDF.
void draw_pattern(Frame& frame) {
  frame.cursor_visible = false;
  for (int attr = 0; attr < 256; ++attr) {
    const int row = 2 + attr / 16, col = (attr % 16) * 4;
    const auto a = static_cast<std::uint8_t>(attr);
    frame.at(row, col) = {' ', a};
    frame.at(row, col + 1) = {0xDB, a};
  }
  for (int b = 0xB0; b <= 0xDF; ++b) frame.at(19, b - 0xB0) = {static_cast<std::uint8_t>(b), 0x07};
}

// Rows 2-17: all 256 characters, 16 to a row, yellow on blue.
void draw_glyphs(Frame& frame) {
  frame = Frame{};
  for (int b = 0; b < 256; ++b) frame.at(2 + b / 16, b % 16) = {static_cast<std::uint8_t>(b), 0x1E};
}

void show_keys(Frame& frame, const std::deque<int>& keys) {
  std::string line = "keys:";
  for (int k : keys) line += " " + std::to_string(k);
  write(frame, 0, 0, std::string(console::screen_cols, ' '), 0x07);
  write(frame, 0, 0, line, 0x07);
}

void play_tones(browser::BrowserDevice& device) {
  device.play_tone(10, 440);
  device.play_tone(10, 660);
  device.play_tone(10, 880);
  device.play_tone(3, 1000);  // a tick
  device.play_tone(0, 1000);  // nothing
  device.play_tone(10, 440);
}

}  // namespace

int main() {
  browser::BrowserDevice device;
  Frame frame;
  std::deque<int> keys;
  show_keys(frame, keys);
  device.present(frame);
  for (;;) {
    // Shown as a key script spells them, a frame for each value: 0 and then the scan code for
    // an extended key.
    const console::KeyEvent event = device.read_key();
    if (event.kind == console::KeyEvent::Kind::extended) {
      keys.push_back(0);
      while (keys.size() > 12) keys.pop_front();
      show_keys(frame, keys);
      device.present(frame);
    }
    keys.push_back(event.kind == console::KeyEvent::Kind::press ? console::pointer_code(event.at)
                                                                : event.code);
    while (keys.size() > 12) keys.pop_front();
    const bool command = event.kind == console::KeyEvent::Kind::character;
    const int key = event.code;
    if (command && key == 'p') draw_pattern(frame);
    if (command && key == 'g') draw_glyphs(frame);
    if (command && key == 'c')
      frame = Frame{}, frame.cursor_visible = true, frame.cursor_row = 20, frame.cursor_col = 10;
    show_keys(frame, keys);
    device.present(frame);
    if (command && key == 't') play_tones(device);
  }
}
