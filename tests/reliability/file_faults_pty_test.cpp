// The real binary and its two files at the edges: special files where the files should be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/game_launch.h"
#include "support/pty_screen.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::exit_code;
using testing_support::GameCopy;
using testing_support::Launch;
using testing_support::menu_shown;
using testing_support::Privileges;
using testing_support::PtyScreen;
using testing_support::TempDir;
using namespace std::chrono_literals;

constexpr uid_t nobody = 65534;  // whom the tests that drop privileges run the game as
constexpr std::size_t two_gigabytes = std::size_t{2} << 30;

bool shell_modes_back(const termios& modes) {
  return (modes.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
}

std::string describe(const std::optional<int>& status) {
  if (!status) return "still running";
  if (WIFSIGNALED(*status)) return std::string("killed by ") + strsignal(WTERMSIG(*status));
  return "exit " + std::to_string(WEXITSTATUS(*status));
}

// --- special files at start ----------------------------------------------------------------

struct SpecialFile {
  const char* what;
  std::function<void(const fs::path&)> make;
};

// Opened without waiting and refused unread: one line, exit 1, and not a byte more to the
// terminal, whose modes stay as the shell left them.
TEST(SpecialFiles, AtStartAreRefusedWithOneLineAndTheTerminalUntouched) {
  int writer = -1;
  const std::vector<SpecialFile> kinds = {
      {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
      {"a FIFO with a writer",
       [&](const fs::path& f) {
         ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0);
         writer = ::open(f.c_str(), O_RDWR | O_NONBLOCK);
       }},
      {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
      {"a link to /dev/null", [](const fs::path& f) { fs::create_symlink("/dev/null", f); }},
  };
  for (const char* name : {"tiles.sys", "tiletune.dmz"}) {
    for (const SpecialFile& kind : kinds) {
      SCOPED_TRACE(std::string(name) + " " + kind.what);
      TempDir dir;
      kind.make(dir / name);
      Launch launch = testing_support::game_launch(dir.path());
#ifndef __SANITIZE_ADDRESS__  // whose shadow memory takes more address space than this
      launch.address_space = two_gigabytes;  // reading /dev/zero to the end fails here, not the machine
#endif
      PtyScreen game(launch);
      ASSERT_TRUE(game.started());
      const auto status = game.wait_for_exit(5s);
      if (writer >= 0) ::close(writer);
      writer = -1;
      EXPECT_EQ(exit_code(status), 1) << describe(status);
      EXPECT_EQ(game.output(), std::string(name) + ": error: not a regular file\r\n");
      EXPECT_TRUE(shell_modes_back(game.modes()));
    }
  }
}

}  // namespace
