/*
 * Prepares runs of the game binary for tests: its path, the launch settings, a copy for other
 * users and a check of the screen.
 */
#include "support/game_launch.h"

#include <cstdlib>

namespace testing_support {

std::string kavrin_binary() {
  // Without the variable the path is "./kavrin", which depends on the current directory.
  const char* dir = std::getenv("KAVRIN_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/kavrin";
}

Launch game_launch(const std::filesystem::path& dir) {
  Launch launch;
  launch.program = kavrin_binary();
  launch.environment = {
      {"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"LC_ALL", "C.UTF-8"}};
  launch.dir = dir;
  launch.plain_cells = PlainCells::pc_grey_on_black;
  return launch;
}

GameCopy::GameCopy() {
  namespace fs = std::filesystem;
  const fs::path copy = dir_ / "kavrin";
  fs::copy_file(kavrin_binary(), copy);
  const auto runnable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(copy, runnable);
  // The directory needs its execute bits too (mode 0755), or other users could not reach the copy.
  fs::permissions(dir_.path(), runnable);
  program_ = copy.string();
}

bool menu_shown(const PtyScreen& game) {
  return game.screen().text(9, 33, 15) == "Work the Puzzle";
}

}  // namespace testing_support
