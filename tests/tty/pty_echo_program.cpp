// The terminal device and a Console, for the pseudo-terminal tests: a framed window with a
// grid of every colour, and below it each decoded key press as "<count>: <characters>"
// (extended keys as "0:72", pointer presses as "press 12,40"), until Ctrl+Q. With
// --no-mouse the device leaves mouse reporting off. Exit status: 0 after Ctrl+Q, 1 when the device
// does not open, 3 when the input closes, 4 from exit() on Ctrl+X with the device still open.
// With PTY_ECHO_RESTING_SPEAKER set the device has a speaker that wants to rest every few
// milliseconds, and a key's line ends in " (rested)" when it did since the key before.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/pointer_press.h"
#include "speaker/open_speaker.h"
#include "tty/terminal_device.h"

namespace {

constexpr int ctrl_q = 17;
constexpr int ctrl_x = 24;

class RestingSpeaker final : public console::Speaker {
 public:
  void play_tone(std::uint16_t, int) override {}
  std::optional<console::Clock::time_point> rest_due() const override {
    return last_rest_ + std::chrono::milliseconds(5);
  }
  void rest() override {
    last_rest_ = speaker::system_clock().now();
    rested_ = true;
  }
  // Whether rest() came since the last look.
  bool take_rested() { return std::exchange(rested_, false); }

 private:
  console::Clock::time_point last_rest_ = speaker::system_clock().now();
  bool rested_ = false;
};

void draw_colour_grid(console::Console& console) {
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      console.write_field(1 + bg, fg * 2, 1, "#");
      console.paint_field(1 + bg, fg * 2, 1, bg << 4 | fg);
    }
  }
  console.write_field(9, 0, 4, "BLNK");
  console.paint_field(9, 0, 4, 0xCE);
}

std::string key_press(console::Console& console) {
  const int key = console.wait_key();
  if (const auto press = console::pointer_press_of(key)) {
    return "press " + std::to_string(press->row) + "," + std::to_string(press->col);
  }
  if (key != 0) return std::to_string(key);
  return "0:" + std::to_string(console.wait_key());
}

void echo_keys(console::Console& console, RestingSpeaker* speaker) {
  for (int count = 1;; ++count) {
    console.move_cursor(11, 0);
    const std::string key = key_press(console);
    if (key == std::to_string(ctrl_q)) return;
    if (key == std::to_string(ctrl_x)) std::exit(4);
    const bool rested = speaker && speaker->take_rested();
    const std::string line = std::to_string(count) + ": " + key + (rested ? " (rested)" : "");
    console.write_field(11, 0, 78, line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool no_mouse = argc > 1 && std::string(argv[1]) == "--no-mouse";
  std::string error;
  std::unique_ptr<RestingSpeaker> resting;
  if (std::getenv("PTY_ECHO_RESTING_SPEAKER")) resting = std::make_unique<RestingSpeaker>();
  RestingSpeaker* speaker = resting.get();
  auto device =
      tty::TerminalDevice::open(STDIN_FILENO, STDOUT_FILENO, std::move(resting), error,
                                no_mouse ? vt::MouseReporting::off : vt::MouseReporting::on);
  if (!device) {
    std::fprintf(stderr, "pty_echo_program: %s\n", error.c_str());
    return 1;
  }
  try {
    console::Console console(*device);
    console.open_window(1, {0x1E, 0x1F}, "keys", {0, 0, 25, 80});
    draw_colour_grid(console);
    echo_keys(console, speaker);
    console.present();
  } catch (const console::InputClosed&) {
    device->restore();
    return 3;
  }
  device->restore();
  return 0;
}
