#pragma once

// A program on a pseudo-terminal whose output goes into a libvterm screen. The terminal's
// answers to the program's queries go back into the pty, as a real terminal's would.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/pty_process.h"
#include "support/vterm_screen.h"

namespace testing_support {

class PtyScreen {
 public:
  explicit PtyScreen(const Launch& launch);

  bool started() const { return process_.started(); }
  pid_t pid() const { return process_.pid(); }
  VtermScreen& screen() { return screen_; }
  const VtermScreen& screen() const { return screen_; }
  // Every byte the program wrote, as read so far.
  const std::string& output() const { return output_; }

  // Bytes as typed or pasted; all of them are written, the screen fed meanwhile.
  void send(std::string_view bytes) { process_.write(bytes); }
  // Keys as libvterm itself encodes them.
  void type_key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void type_char(char32_t c, VTermModifier mod = VTERM_MOD_NONE);
  // A mouse click on a terminal cell, as libvterm reports it (nothing while reporting is off).
  void click(int row, int col, int button = 1, VTermModifier mod = VTERM_MOD_NONE);
  void resize(int rows, int cols);
  void signal(int number) const { process_.signal(number); }
  void hang_up() { process_.hang_up(); }

  // Reads output until the condition holds or the limit passes.
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = deadline) {
    return process_.read_until(condition, limit);
  }
  // Reads output for a while (to see that something does not happen).
  void settle(std::chrono::milliseconds time) { process_.read_for(time); }
  // The wait status once the program has ended, its last output read; nothing if it still
  // runs at the limit.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit = deadline) {
    return process_.wait_for_exit(limit);
  }
  // The wait status if the program has ended, reading nothing (a terminal that has stopped
  // reading must stay stopped).
  std::optional<int> poll_exit() { return process_.poll_exit(); }
  bool stopped() const { return process_.stopped(); }

  // The terminal's modes now, and as the shell had them before the program started.
  termios modes() const { return process_.modes(); }
  const termios& modes_at_start() const { return modes_at_start_; }

 private:
  void take(std::string_view bytes);

  VtermScreen screen_;
  Answers answers_;
  termios modes_at_start_;
  std::string output_;
  PtyProcess process_;  // last: it starts the program, whose output needs all of the above
};

}  // namespace testing_support
