#include "support/pty_screen.h"

namespace testing_support {

PtyScreen::PtyScreen(const Launch& launch)
    : screen_(launch.rows, launch.cols, launch.plain_cells),
      modes_at_start_(shell_modes()),
      process_(launch, [this](std::string_view bytes) { take(bytes); }) {
  screen_.feed(launch.before);
}

void PtyScreen::type_key(VTermKey key, VTermModifier mod) {
  screen_.type_key(key, mod);
  send(screen_.take_output());
}

void PtyScreen::type_char(char32_t c, VTermModifier mod) {
  screen_.type_char(c, mod);
  send(screen_.take_output());
}

void PtyScreen::resize(int rows, int cols) {
  screen_.resize(rows, cols);
  process_.resize(rows, cols);
}

bool PtyScreen::wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    process_.read(10ms);
  }
  return true;
}

void PtyScreen::settle(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) process_.read(10ms);
}

std::optional<int> PtyScreen::wait_for_exit(std::chrono::milliseconds limit) {
  wait_until([&] { return process_.poll_exit().has_value(); }, limit);
  // What it wrote last (leaving the alternate screen, say) may still be unread.
  const auto give_up = std::chrono::steady_clock::now() + 1s;
  while (process_.read(50ms) && std::chrono::steady_clock::now() < give_up) {
  }
  return process_.poll_exit();
}

void PtyScreen::take(std::string_view bytes) {
  output_.append(bytes);
  screen_.feed(bytes);
  const std::string answers = screen_.take_output();
  if (!answers.empty()) send(answers);
}

}  // namespace testing_support
