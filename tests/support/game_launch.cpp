#include "support/game_launch.h"

#include <cstdlib>

namespace testing_support {

std::string kavrin_binary() {
  const char* dir = std::getenv("KAVRIN_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/kavrin";
}

Launch game_launch(const std::filesystem::path& dir) {
  Launch launch;
  launch.program = kavrin_binary();
  launch.environment = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
  launch.dir = dir;
  launch.plain_cells = PlainCells::pc_grey_on_black;
  return launch;
}

bool menu_shown(const PtyScreen& game) {
  return game.screen().text(9, 33, 15) == "Work the Puzzle";
}

}  // namespace testing_support
