#pragma once

// The game binary of this build on a pseudo-terminal, as a user in a modern terminal runs it.
#include <filesystem>
#include <string>

#include "support/pty_process.h"
#include "support/pty_screen.h"

namespace testing_support {

std::string kavrin_binary();

// The game started in `dir` on an 80 x 25 xterm with true colour; plain cells PC grey on black.
Launch game_launch(const std::filesystem::path& dir);

// Whether the main menu shows (its first item at row 9, column 33).
bool menu_shown(const PtyScreen& game);

}  // namespace testing_support
