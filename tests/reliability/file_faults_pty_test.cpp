// The real binary and its two files at the edges: special files where the files should be,
// settings the user protected, saves killed on the way.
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

std::string tail(const std::string& out) {
  return out.substr(out.size() > 400 ? out.size() - 400 : 0);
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
      launch.address_space =
          two_gigabytes;  // reading /dev/zero to the end fails here, not the machine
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

// A fault the program has no report of its own for still ends it with status 1, as the
// others do, with the reason on one line: here a settings file too large for the memory the
// game may take (sparse, so it costs the disk nothing).
TEST(SpecialFiles, AnUnforeseenErrorEndsTheGameWithStatusOne) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator stops the program itself";
#else
  TempDir dir;
  dir.write("tiles.sys", "");
  ASSERT_EQ(::truncate((dir / "tiles.sys").c_str(), off_t{16} << 30), 0);
  Launch launch = testing_support::game_launch(dir.path());
  launch.address_space = two_gigabytes;
  PtyScreen game(launch);
  ASSERT_TRUE(game.started());
  const auto status = game.wait_for_exit(10s);
  EXPECT_EQ(exit_code(status), 1) << describe(status);
  EXPECT_EQ(game.output().rfind("kavrin: ", 0), 0u) << game.output();
  EXPECT_TRUE(shell_modes_back(game.modes()));
#endif
}

// --- settings the user protected --------------------------------------------------------------

// Who the game runs as in these tests, and whether another owner can be had.
uid_t game_user() { return ::geteuid() == 0 ? nobody : ::geteuid(); }
bool can_give_away() { return ::geteuid() == 0; }

enum class Owner { game_user, someone_else };

struct Protection {
  const char* what;
  bool dir_writable;
  Owner owner;
  unsigned mode;
  bool saved;  // else: the fatal report, the file as it was
};

void PrintTo(const Protection& p, std::ostream* os) { *os << p.what; }

class ProtectedSettings : public testing::TestWithParam<Protection> {};

// The game user may not write the file: it stays byte for byte, and the quit reports after
// giving back the terminal. A file it may write in a directory it may not is written in place.
TEST_P(ProtectedSettings, QuitKeepsWhatItMayNotWriteAndWritesInPlaceWhatItMay) {
  const Protection& p = GetParam();
  if (p.owner == Owner::someone_else && !can_give_away())
    GTEST_SKIP() << "only root can give a file away";
  const std::string old_text = "colors(bkgrd, 7)\nduration(8)\n";  // saved without the blank
  TempDir dir;
  dir.write("tiles.sys", old_text);
  const fs::path settings = dir / "tiles.sys";
  ASSERT_EQ(::chown(settings.c_str(), p.owner == Owner::game_user ? game_user() : 0, -1), 0);
  ::chmod(settings.c_str(), p.mode);
  if (p.dir_writable) {
    ASSERT_EQ(::chown(dir.path().c_str(), game_user(), -1), 0);
  }
  ::chmod(dir.path().c_str(), p.dir_writable ? 0755 : 0555);
  struct stat before {};
  ::stat(settings.c_str(), &before);

  GameCopy copy;
  Launch launch = testing_support::game_launch(dir.path());
  launch.program = copy.program();
  launch.privileges = Privileges::dropped;
  PtyScreen game(launch);
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); })) << game.screen().all_text();
  game.send("q");
  const auto status = game.wait_for_exit();
  ::chmod(dir.path().c_str(), 0755);

  struct stat after {};
  ::stat(settings.c_str(), &after);
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  ::chmod(settings.c_str(), 0644);  // so that a test not run as root can read it
  EXPECT_EQ(dir.names(), (std::set<std::string>{"tiles.sys"}));
  EXPECT_TRUE(shell_modes_back(game.modes()));
  EXPECT_FALSE(game.screen().alternate_screen());
  const std::string& out = game.output();
  if (p.saved) {
    EXPECT_EQ(exit_code(status), 0) << describe(status) << tail(out);
    EXPECT_EQ(dir.read("tiles.sys"), "colors(bkgrd,7)\nduration(8)\n");
    return;
  }
  EXPECT_EQ(exit_code(status), 1) << describe(status);
  EXPECT_EQ(dir.read("tiles.sys"), old_text);
  const std::string report =
      "tiles.sys: error: could not save settings: cannot be written: Permission denied";
  ASSERT_NE(out.find(report), std::string::npos) << tail(out);
  EXPECT_GT(out.find(report), out.rfind("\x1b[?1049l"))
      << "reported before the terminal was restored";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProtectedSettings,
    testing::Values(
        Protection{"read-only", true, Owner::game_user, 0444, false},
        Protection{"without any permission", true, Owner::game_user, 0000, false},
        Protection{"someone else's", true, Owner::someone_else, 0644, false},
        Protection{"read-only in a read-only directory", false, Owner::game_user, 0444, false},
        Protection{"writable in a read-only directory", false, Owner::game_user, 0644, true}),
    [](const testing::TestParamInfo<Protection>& param) {
      std::string name = param.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// --- saves killed on the way -----------------------------------------------------------------

// Waits for a new name in the directory, up to the limit.
bool name_appears(int watch, std::chrono::milliseconds limit) {
  pollfd fd{watch, POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(limit.count())) <= 0) return false;
  char events[4096];
  while (::read(watch, events, sizeof events) > 0) {
  }
  return true;
}

// A hundred quits killed at once when their new file shows a name, or a little after the key,
// then one quit left alone: the directory holds the settings and nothing else.
TEST(KilledSaves, LeaveNothingBesideTheSettingsOnceAQuitEnds) {
  TempDir dir;
  const std::string old_text = "duration( 8)\n", new_text = "duration(8)\n";
  dir.write("tiles.sys", old_text);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_TO), 0);
  int killed = 0;
  for (int run = 0; run < 100; ++run) {
    PtyScreen game(testing_support::game_launch(dir.path()));
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); })) << game.screen().all_text();
    name_appears(watch, 0ms);  // forget what earlier runs made
    game.send("q");
    if (run % 2 == 0) {
      name_appears(watch, 1s);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(100 * (run % 20)));
    }
    game.signal(SIGKILL);
    const auto status = game.wait_for_exit();
    if (testing_support::end_signal(status) == SIGKILL) ++killed;
    const auto now = dir.read("tiles.sys");
    ASSERT_TRUE(now == old_text || now == new_text)
        << "run " << run << ": " << now.value_or("none");
  }
  ::close(watch);
  std::cout << "[ figure   ] " << killed << " of 100 quits killed before they ended left "
            << dir.names().size() - 1 << " files beside the settings\n";

  PtyScreen game(testing_support::game_launch(dir.path()));
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); })) << game.screen().all_text();
  game.send("q");
  const auto status = game.wait_for_exit();
  EXPECT_EQ(exit_code(status), 0) << describe(status);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"tiles.sys"}));
  EXPECT_EQ(dir.read("tiles.sys"), new_text);
}

}  // namespace
