/*
 * Joins a pseudo-terminal process to a libvterm screen. Output read from the process is stored and
 * fed to the screen, whose answers go back as input; keys and clicks are encoded by the screen and
 * sent the same way.
 */
#include "support/pty_screen.h"

namespace testing_support {
namespace {

// Control strings (ESC P ... ESC \) out of libvterm's answers: what is left is its device
// attributes and the like.
std::string without_control_strings(std::string answers) {
  for (std::size_t at; (at = answers.find("\x1bP")) != std::string::npos;) {
    // An unfinished string is cut to the end, so every round removes its start and the loop ends.
    const std::size_t end = answers.find("\x1b\\", at);
    answers.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
  }
  return answers;
}

}  // namespace

PtyScreen::PtyScreen(const Launch& launch)
    : screen_(launch.rows, launch.cols, launch.plain_cells),
      answers_(launch.answers),
      modes_at_start_(shell_modes()),
      process_(launch, [this](std::string_view bytes) { take(bytes); }) {
  // The program already runs, but its output is read only by later calls, so this text reaches the
  // screen first.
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

void PtyScreen::click(int row, int col, int button, VTermModifier mod) {
  screen_.click(row, col, button, mod);
  send(screen_.take_output());
}

void PtyScreen::resize(int rows, int cols) {
  screen_.resize(rows, cols);
  process_.resize(rows, cols);
}

void PtyScreen::take(std::string_view bytes) {
  output_.append(bytes);
  screen_.feed(bytes);
  // Taken even when no answers are wanted, or they would go out with the next key.
  std::string answers = screen_.take_output();
  if (answers_ == Answers::none) return;
  if (answers_ == Answers::device_attributes_only) answers = without_control_strings(answers);
  if (!answers.empty()) send(answers);
}

}  // namespace testing_support
