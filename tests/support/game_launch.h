#pragma once

// The game binary of this build on a pseudo-terminal, as a user in a modern terminal runs it.
#include <filesystem>
#include <string>

#include "support/pty_process.h"
#include "support/pty_screen.h"
#include "support/temp_dir.h"

namespace testing_support {

std::string kavrin_binary();

// The game started in `dir` on an 80 x 25 xterm with true colour, in a UTF-8 locale; plain
// cells PC grey on black.
Launch game_launch(const std::filesystem::path& dir);

// A copy of the game binary that every user may run, for runs as another user: the build
// itself may lie where only its owner can go (a clone in a private directory).
class GameCopy {
 public:
  GameCopy();
  const std::string& program() const { return program_; }

 private:
  TempDir dir_;
  std::string program_;
};

// Whether the main menu shows (its first item at row 9, column 33).
bool menu_shown(const PtyScreen& game);

}  // namespace testing_support
