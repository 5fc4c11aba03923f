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
#include <iomanip>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/game_launch.h"
#include "support/plain_run.h"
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

// --- two games rewriting in place at once ---------------------------------------------------

// Pairs of games in a directory the game user may not write, each quitting within a
// millisecond or so of the other, one with a setting of its own: under the file's lock every
// final file is one game's whole version, and both games say they saved.
TEST(InPlaceQuits, TwoGamesQuittingTogetherLeaveOneWholeVersion) {
  if (!can_give_away()) GTEST_SKIP() << "only root can make a directory the game may not write";
  constexpr int pairs = 50;  // 200 once, for the figures: 37 s, every file whole
  std::string colours;
  for (const char* item : {"bkgrd", "wattr_even_tile", "frattr_even_tile", "wattr_odd_tile",
                           "frattr_odd_tile", "frame", "tile"}) {
    colours += std::string("colors(") + item + ",113)\n";
  }
  const std::string as_found = colours + "duration(0)\n";  // no sweep to wait for
  const std::string with_setting = colours + "duration(-32768)\n";
  TempDir dir;
  const fs::path settings = dir / "tiles.sys";
  GameCopy copy;
  Launch launch = testing_support::game_launch(dir.path());
  launch.program = copy.program();
  launch.privileges = Privileges::dropped;
  int second_won = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int pair = 0; pair < pairs; ++pair) {
    ::chmod(dir.path().c_str(), 0755);
    dir.write("tiles.sys", as_found);
    ASSERT_EQ(::chown(settings.c_str(), game_user(), -1), 0);
    ::chmod(dir.path().c_str(), 0555);
    PtyScreen changed(launch);
    PtyScreen unchanged(launch);
    ASSERT_TRUE(changed.started() && unchanged.started());
    ASSERT_TRUE(changed.wait_until([&] { return menu_shown(changed); }));
    ASSERT_TRUE(unchanged.wait_until([&] { return menu_shown(unchanged); }));
    changed.send("s-32768\r\r");  // a negative setting: its sweep takes no time either
    changed.settle(50ms);
    ASSERT_TRUE(changed.wait_until([&] { return menu_shown(changed); }));
    if (pair % 2 == 0) {
      changed.send("q");
      unchanged.send("q");
    } else {
      unchanged.send("q");
      changed.send("q");
    }
    const auto changed_status = changed.wait_for_exit();
    const auto unchanged_status = unchanged.wait_for_exit();
    EXPECT_EQ(exit_code(changed_status), 0) << describe(changed_status) << tail(changed.output());
    EXPECT_EQ(exit_code(unchanged_status), 0)
        << describe(unchanged_status) << tail(unchanged.output());
    const auto now = dir.read("tiles.sys");
    ASSERT_TRUE(now == as_found || now == with_setting) << "pair " << pair << ": " << *now;
    if (now == (pair % 2 == 0 ? as_found : with_setting)) ++second_won;
    EXPECT_EQ(dir.names(), (std::set<std::string>{"tiles.sys"}));
  }
  ::chmod(dir.path().c_str(), 0755);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "[ figure   ] " << pairs << " pairs of quits in place in " << std::setprecision(3)
            << seconds << " s: every file whole, the second quit's version in " << second_won
            << "\n";
}

// --- huge files at start ---------------------------------------------------------------------

// A sparse file of 100 GiB in either file's place is refused before a byte of it is read: one
// line naming it, status 1. Time and memory are printed, not judged.
TEST(HugeFiles, AreRefusedUnreadWithOneLineNamingThem) {
  for (const char* name : {"tiles.sys", "tiletune.dmz"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    dir.write(name, "");
    fs::resize_file(dir / name, std::uintmax_t{100} << 30);
    const auto run = testing_support::run_plain({testing_support::kavrin_binary()}, dir.path());
    EXPECT_EQ(exit_code(run.status), 1) << describe(run.status);
    EXPECT_EQ(run.errors, std::string(name) + ": error: file too large (100 GiB)\n");
    std::cout << "[ figure   ] a 100 GiB sparse " << name << " refused in " << std::setprecision(3)
              << run.seconds * 1000 << " ms, peak resident " << run.peak_kilobytes / 1024.0
              << " MiB\n";
  }
}

// A tune of 60 MB that fits the limit but not the memory the game may have (`ulimit -v`): the
// allocation failure is reported naming the file, not as std::bad_alloc.
TEST(HugeFiles, MemoryRunningOutWhileReadingNamesTheFile) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than the limit";
#endif
  TempDir dir;
  std::string tune = "notes([440";
  tune.reserve(60'000'000);
  while (tune.size() < 60'000'000) tune += ",440";
  dir.write("tiletune.dmz", tune + "])\n");
  const auto run = testing_support::run_plain(
      {"/bin/sh", "-c", "ulimit -v 100000 && exec \"$0\"", testing_support::kavrin_binary()},
      dir.path());
  EXPECT_EQ(exit_code(run.status), 1) << describe(run.status);
  EXPECT_EQ(run.errors, "tiletune.dmz: error: not enough memory to read it\n");
}

// --- a file-size limit at quit ---------------------------------------------------------------

// `ulimit -f 0`: the write of the new file fails with EFBIG instead of SIGXFSZ ending the game
// without a word; the old file stays and the report says so.
TEST(FileSizeLimit, TheQuitReportsTheWriteErrorAndKeepsTheFile) {
  const std::string old_text = "duration( 8)\n";
  TempDir dir;
  dir.write("tiles.sys", old_text);
  Launch launch = testing_support::game_launch(dir.path());
  launch.arguments = {"-c", "ulimit -f 0 && exec \"$0\"", launch.program};
  launch.program = "/bin/sh";
  PtyScreen game(launch);
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); })) << game.screen().all_text();
  game.send("q");
  const auto status = game.wait_for_exit();
  EXPECT_EQ(exit_code(status), 1) << describe(status);
  EXPECT_EQ(dir.read("tiles.sys"), old_text);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"tiles.sys"}));
  EXPECT_TRUE(shell_modes_back(game.modes()));
  const std::string report =
      "tiles.sys: error: could not save settings: cannot write: File too "
      "large; tiles.sys is as it was\r\n";
  const std::string& out = game.output();
  ASSERT_NE(out.find(report), std::string::npos) << tail(out);
  EXPECT_GT(out.find(report), out.rfind("\x1b[?1049l"));
}

}  // namespace
