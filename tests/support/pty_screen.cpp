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

void PtyScreen::take(std::string_view bytes) {
  output_.append(bytes);
  screen_.feed(bytes);
  const std::string answers = screen_.take_output();
  if (!answers.empty()) send(answers);
}

}  // namespace testing_support
