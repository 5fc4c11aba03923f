// The real binary on a pseudo-terminal, hurt the ways a terminal can hurt it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/game_launch.h"
#include "support/pty_screen.h"
#include "support/temp_dir.h"

namespace {

using testing_support::end_signal;
using testing_support::exit_code;
using testing_support::Group;
using testing_support::Hangup;
using testing_support::Launch;
using testing_support::menu_shown;
using testing_support::Privileges;
using testing_support::PtyScreen;
using testing_support::TempDir;
using namespace std::chrono_literals;

// The game in `dir`, under the given circumstances.
Launch game_in(const TempDir& dir, Hangup hangup = Hangup::default_action,
               Privileges privileges = Privileges::as_is, Group group = Group::session_leader) {
  Launch launch = testing_support::game_launch(dir.path());
  launch.hangup = hangup;
  launch.privileges = privileges;
  launch.group = group;
  return launch;
}

constexpr std::string_view up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D";
constexpr std::string_view ctrl_left = "\x1b[1;5D", f5 = "\x1b[15~", home = "\x1b[H";

// The tile labels as the screen shows them, by cell 101..116 ("" for the empty cell).
std::map<int, std::string> board_on_screen(const PtyScreen& game) {
  std::map<int, std::string> board;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      std::string label = game.screen().text(7 + 3 * r, 31 + 5 * c, 3);
      while (!label.empty() && label.back() == ' ') label.pop_back();
      while (!label.empty() && label.front() == ' ') label.erase(0, 1);
      board[101 + 4 * r + c] = label;
    }
  }
  return board;
}

// The start board: 1 and 2, 14 and 15 exchanged, the empty cell bottom right.
std::map<int, std::string> start_board() {
  const std::array<const char*, 16> labels{"2", "1",  "3",  "4",  "5",  "6",  "7",  "8",
                                           "9", "10", "11", "12", "13", "15", "14", ""};
  std::map<int, std::string> board;
  for (int i = 0; i < 16; ++i) board[101 + i] = labels[i];
  return board;
}

bool dealt(const PtyScreen& game) { return board_on_screen(game) == start_board(); }

bool shell_modes_back(const termios& modes) {
  return (modes.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG);
}

bool exited_with(const std::optional<int>& status, int code) { return exit_code(status) == code; }

bool hung_up_or_failed(const std::optional<int>& status) {
  return end_signal(status) == SIGHUP || exited_with(status, 1);
}

std::string describe(const std::optional<int>& status) {
  if (!status) return "still running";
  if (WIFSIGNALED(*status)) return std::string("killed by ") + strsignal(WTERMSIG(*status));
  return "exit " + std::to_string(WEXITSTATUS(*status));
}

// --- hang-up -------------------------------------------------------------------------------

struct HangUpCase {
  const char* where;
  std::string keys;  // brings the game to the place of the hang-up
  bool (*ready)(const PtyScreen&);
  Hangup hangup;
  std::string settings = "duration(2)\n";  // duration(20): a sweep of more than 7 seconds
  std::pair<int, int> size{25, 80};        // rows and columns once there
};

void PrintTo(const HangUpCase& c, std::ostream* os) {
  *os << c.where << (c.hangup == Hangup::ignored ? ", SIGHUP ignored" : "");
}

class HangUp : public testing::TestWithParam<HangUpCase> {};

// Whatever the game is doing, closing the terminal ends it promptly and saves nothing; with
// SIGHUP ignored (nohup) the lost input itself must end it.
TEST_P(HangUp, EndsPromptlyAndSavesNothing) {
  const HangUpCase& c = GetParam();
  TempDir dir;
  dir.write("tiles.sys", c.settings);
  PtyScreen game(game_in(dir, c.hangup));
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); })) << game.screen().all_text();
  game.send(c.keys);
  if (c.size != std::pair{25, 80}) game.resize(c.size.first, c.size.second);
  ASSERT_TRUE(game.wait_until([&] { return c.ready(game); })) << game.screen().all_text();

  game.hang_up();
  const auto status = game.wait_for_exit(5s);
  EXPECT_TRUE(hung_up_or_failed(status)) << describe(status);
  EXPECT_EQ(dir.read("tiles.sys"), c.settings);
}

bool dealing(const PtyScreen& game) { return !menu_shown(game) && !dealt(game); }
bool playing(const PtyScreen& game) { return dealt(game); }
bool sweeping(const PtyScreen& game) { return !menu_shown(game); }  // the sweep: a blank screen
bool typing(const PtyScreen& game) {
  return game.screen().text(13).find("'Enter' alone") != std::string::npos;
}
bool notice_shown(const PtyScreen& game) {
  return game.screen().all_text().find("enlarge the terminal") != std::string::npos;
}

INSTANTIATE_TEST_SUITE_P(
    Places, HangUp,
    testing::Values(
        HangUpCase{"menu", "", menu_shown, Hangup::default_action},
        HangUpCase{"menu", "", menu_shown, Hangup::ignored},
        HangUpCase{"dealing", "w", dealing, Hangup::default_action},
        HangUpCase{"dealing", "w", dealing, Hangup::ignored},
        HangUpCase{"play", "w", playing, Hangup::default_action},
        HangUpCase{"play", "w", playing, Hangup::ignored},
        HangUpCase{"a tone", "s", sweeping, Hangup::ignored, "duration(20)\n"},
        HangUpCase{"typing a line", "s", typing, Hangup::ignored},
        HangUpCase{
            "the enlarge notice", "", notice_shown, Hangup::ignored, "duration(2)\n", {20, 60}}));

// --- a long tone ---------------------------------------------------------------------------

struct LongToneCase {
  const char* how;
  int signal_number;  // 0: the terminal hangs up while SIGHUP is ignored (nohup)
};

void PrintTo(const LongToneCase& c, std::ostream* os) { *os << c.how; }

class EndDuringALongTone : public testing::TestWithParam<LongToneCase> {};

// No tone keeps the game from ending. The first tone of the sweep lasts 300 s here; the game
// must be gone in a moment (measured, and bounded generously only to tell a hang from an end),
// with the terminal given back and nothing saved.
TEST_P(EndDuringALongTone, EndsAtOnceRestoredAndSavingNothing) {
  const LongToneCase& c = GetParam();
  TempDir dir;
  dir.write("tiles.sys", "duration(6000)\n");
  PtyScreen game(game_in(dir, c.signal_number ? Hangup::default_action : Hangup::ignored));
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); })) << game.screen().all_text();
  game.send("s");
  ASSERT_TRUE(game.wait_until([&] { return sweeping(game); }));
  game.settle(300ms);  // well into the tone

  const auto start = std::chrono::steady_clock::now();
  if (c.signal_number) {
    game.signal(c.signal_number);
  } else {
    game.hang_up();
  }
  const bool ended = game.wait_until([&] { return game.poll_exit().has_value(); }, 5s);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  RecordProperty("milliseconds_to_end", static_cast<int>(took.count()));
  ASSERT_TRUE(ended) << "the tone held the game";
  const auto status = game.wait_for_exit();
  if (c.signal_number) {
    EXPECT_EQ(end_signal(status), c.signal_number) << describe(status);
    EXPECT_TRUE(shell_modes_back(game.modes()));
    EXPECT_FALSE(game.screen().alternate_screen());
  } else {
    EXPECT_TRUE(hung_up_or_failed(status)) << describe(status);
  }
  EXPECT_EQ(dir.read("tiles.sys"), "duration(6000)\n");
}

INSTANTIATE_TEST_SUITE_P(Ends, EndDuringALongTone,
                         testing::Values(LongToneCase{"SIGTERM", SIGTERM},
                                         LongToneCase{"SIGINT", SIGINT},
                                         LongToneCase{"SIGHUP", SIGHUP},
                                         LongToneCase{"hang-up under nohup", 0}));

// --- write errors --------------------------------------------------------------------------

// A terminal that stops reading blocks the game in the middle of a frame; closing it then
// must end the game, not leave it blocked or spinning on write errors.
TEST(WriteErrors, StalledTerminalClosedMidFrameEndsTheGame) {
  for (const Hangup hangup : {Hangup::ignored, Hangup::default_action}) {
    TempDir dir;
    dir.write("tiles.sys", "duration(20)\n");
    PtyScreen game(game_in(dir, hangup));
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); }));
    // Full redraws, far more than the terminal's buffer holds, while nobody reads.
    for (int i = 0; i < 60; ++i) {
      game.resize(30 + i % 2, 100);
      usleep(5000);
    }
    usleep(300000);
    game.hang_up();
    const auto status = game.wait_for_exit(5s);
    EXPECT_TRUE(hung_up_or_failed(status)) << describe(status);
    EXPECT_EQ(dir.read("tiles.sys"), "duration(20)\n");
  }
}

// Full redraws, far more than the terminal's buffer holds, while nobody reads.
void fill_the_terminal(PtyScreen& game) {
  for (int i = 0; i < 60; ++i) {
    game.resize(30 + i % 2, 100);
    usleep(5000);
  }
}

// The wait status once the game has ended, reading nothing meanwhile.
std::optional<int> exit_unread(PtyScreen& game, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!game.poll_exit() && std::chrono::steady_clock::now() < end) usleep(10000);
  return game.poll_exit();
}

struct StallCase {
  const char* how;
  int sent;       // the signal sent while the terminal takes nothing; 0: none
  int killed_by;  // the signal that ends the game; 0: it gives up with status 1
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.how; }

class TerminalStopsReading : public testing::TestWithParam<StallCase> {};

// A terminal that stays open but takes nothing more (a frozen window, output stopped) must not
// hold the game in a write for ever: it is given up after a few seconds as one that is gone,
// and a signal meanwhile still ends the game. Nothing is read from it until the game is gone.
TEST_P(TerminalStopsReading, TheGameStillEnds) {
  const StallCase& c = GetParam();
  TempDir dir;
  dir.write("tiles.sys", "duration(20)\n");
  PtyScreen game(game_in(dir, Hangup::ignored));
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); }));
  fill_the_terminal(game);
  usleep(300000);
  if (c.sent) game.signal(c.sent);
  const auto status = exit_unread(game, 30s);
  ASSERT_TRUE(status.has_value()) << "the game sits in a write to the terminal";
  if (c.killed_by) {
    EXPECT_EQ(end_signal(status), c.killed_by) << describe(status);
  } else {
    EXPECT_TRUE(exited_with(status, 1)) << describe(status);
  }
  EXPECT_TRUE(shell_modes_back(game.modes()));
  EXPECT_EQ(dir.read("tiles.sys"), "duration(20)\n");
}

// A session leader is never stopped: SIGTSTP gives the terminal back and takes it again.
INSTANTIATE_TEST_SUITE_P(Stalls, TerminalStopsReading,
                         testing::Values(StallCase{"left alone", 0, 0},
                                         StallCase{"SIGTERM", SIGTERM, SIGTERM},
                                         StallCase{"SIGTSTP", SIGTSTP, 0}));

// --- the enlarge notice --------------------------------------------------------------------

// What is typed while the notice shows is typed blind: it is dropped, not acted on once the
// screen can be seen again.
TEST(EnlargeNotice, KeysTypedWhileItShowsAreDropped) {
  TempDir dir;
  PtyScreen game(game_in(dir));
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); }));
  game.resize(20, 60);
  ASSERT_TRUE(game.wait_until([&] { return notice_shown(game); })) << game.screen().all_text();
  game.send("q");
  game.settle(200ms);
  game.resize(25, 80);
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); })) << game.screen().all_text();
  game.settle(300ms);
  EXPECT_FALSE(game.poll_exit().has_value()) << "the Q typed behind the notice quit the game";
  game.send("q");
  EXPECT_TRUE(exited_with(game.wait_for_exit(), 0));
  EXPECT_EQ(dir.read("tiles.sys"), "duration(5)\n");
}

// --- resizes -------------------------------------------------------------------------------

// The moves below, from the start board: the empty cell goes left, up, right and down again.
const std::string moves =
    std::string(right) + std::string(down) + std::string(left) + std::string(up);

std::map<int, std::string> board_after_moves() {
  std::map<int, std::string> board = start_board();
  board[116] = "14";  // Right: 14 slides into the empty corner
  board[115] = "11";  // Down: 11 slides down
  board[111] = "12";  // Left: 12 slides left
  board[112] = "14";  // Up: 14 slides up again
  board[116] = "";
  return board;
}

struct Cell {
  char32_t ch;
  testing_support::Rgb fg, bg;
  // What a person sees: a blank shows no foreground colour.
  friend bool operator==(const Cell& a, const Cell& b) {
    return a.ch == b.ch && a.bg == b.bg && (a.ch == U' ' || a.fg == b.fg);
  }
};

std::string describe(const Cell& cell) {
  auto rgb = [](testing_support::Rgb c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };
  return "U+" + std::to_string(static_cast<unsigned>(cell.ch)) + " in " + rgb(cell.fg) + " on " +
         rgb(cell.bg);
}

std::vector<Cell> cells_of(PtyScreen& game) {
  std::vector<Cell> cells;
  testing_support::VtermScreen& vt = game.screen();
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      const VTermScreenCell cell = vt.cell(r, c);
      cells.push_back({vt.ch(r, c), vt.rgb(cell.fg), vt.rgb(cell.bg)});
    }
  }
  return cells;
}

// Hundreds of size changes and bare SIGWINCHs while the board is dealt and played, through
// sizes too small to draw in: the game survives, keeps every key typed while the board could
// be seen, and its last frame is the one a calm run shows. (Keys typed behind the enlarge
// notice are dropped, so the moves are typed at a moment the board shows.)
TEST(Resizes, StormDuringDealingAndPlayLeavesTheRightFrame) {
  TempDir calm_dir;
  PtyScreen calm(game_in(calm_dir));
  ASSERT_TRUE(calm.started());
  ASSERT_TRUE(calm.wait_until([&] { return menu_shown(calm); }));
  calm.send("w");
  ASSERT_TRUE(calm.wait_until([&] { return dealt(calm); }));
  calm.send(moves);
  ASSERT_TRUE(calm.wait_until([&] { return board_on_screen(calm) == board_after_moves(); }));
  calm.settle(300ms);

  TempDir dir;
  PtyScreen game(game_in(dir));
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); }));
  const std::array<std::pair<int, int>, 5> sizes{
      {{25, 80}, {40, 132}, {20, 60}, {31, 100}, {24, 80}}};
  int signals = 0;
  game.send("w");
  for (int i = 0; i < 400; ++i) {
    const auto [rows, cols] = sizes[static_cast<std::size_t>(i) % sizes.size()];
    game.resize(rows, cols);
    if (i % 2) game.signal(SIGWINCH);
    signals += 1 + i % 2;
    if (i == 200) {
      game.resize(25, 80);
      ASSERT_TRUE(game.wait_until([&] { return dealt(game); })) << game.screen().all_text();
      game.send(moves);
      // The first move shows: the game has read the moves (they come in one write).
      ASSERT_TRUE(game.wait_until([&] { return !dealt(game); })) << game.screen().all_text();
    }
    game.settle(2ms);
  }
  game.resize(25, 80);
  EXPECT_TRUE(game.wait_until([&] { return board_on_screen(game) == board_after_moves(); }))
      << game.screen().all_text();
  const std::vector<Cell> expected = cells_of(calm);
  // Redraws still queued behind the storm may land after the board first looks right.
  game.wait_until([&] { return cells_of(game) == expected; });
  const std::vector<Cell> shown = cells_of(game);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    ASSERT_TRUE(shown[i] == expected[i])
        << "row " << i / 80 << ", column " << i % 80 << ": " << describe(shown[i]) << " instead of "
        << describe(expected[i]) << "\n"
        << game.screen().all_text();
  }
  RecordProperty("signals", signals);

  game.send("mq");
  EXPECT_TRUE(exited_with(game.wait_for_exit(), 0));
  EXPECT_EQ(dir.read("tiles.sys"), "duration(5)\n");
}

// --- a paste -------------------------------------------------------------------------------

// 100 000 bytes at once, mostly keys that do nothing where the empty cell stands, with the
// four moves among them: a key lost, split wrongly or taken out of order moves a tile that
// should have stayed.
std::string paste_of_100000_bytes() {
  const std::string no_op_anywhere =
      std::string(ctrl_left) + std::string(f5) + std::string(home) + "a";
  const std::array<std::string, 4> no_ops_before{
      std::string(up) + std::string(left) + no_op_anywhere,  // the empty cell in the corner
      std::string(up) + no_op_anywhere,                      // on the bottom row
      no_op_anywhere,                                        // inside
      std::string(left) + no_op_anywhere,                    // on the right column
  };
  const std::array<std::string_view, 4> move{right, down, left, up};
  std::string paste;
  for (std::size_t i = 0; i < move.size(); ++i) {
    while (paste.size() < (i + 1) * 25000) paste += no_ops_before[i];
    paste += move[i];
  }
  paste += "mw";  // away to the menu and back: the board must come back as it was left
  return paste;
}

TEST(Paste, HundredThousandBytesAreTakenInOrder) {
  TempDir dir;
  PtyScreen game(game_in(dir));
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); }));
  game.send("w");
  ASSERT_TRUE(game.wait_until([&] { return dealt(game); }));
  const std::string paste = paste_of_100000_bytes();
  ASSERT_GE(paste.size(), 100000u);
  game.send(paste);
  EXPECT_TRUE(game.wait_until([&] { return board_on_screen(game) == board_after_moves(); }, 30s))
      << game.screen().all_text();
  game.settle(500ms);
  EXPECT_EQ(board_on_screen(game), board_after_moves())
      << "a key after the last move did something";
  game.send("mq");
  EXPECT_TRUE(exited_with(game.wait_for_exit(), 0));
  EXPECT_EQ(dir.read("tiles.sys"), "duration(5)\n");
}

// --- stop and continue ---------------------------------------------------------------------

bool legends_shown(const PtyScreen& game) { return game.screen().text(0, 0, 8) == "M = menu"; }

struct StopCase {
  const char* where;
  std::string keys;
  bool (*started)(const PtyScreen&);  // the tones have begun: stop now
  bool (*redrawn)(const PtyScreen&);  // what only a full redraw puts back after SIGCONT
  std::string to_quit;                // from where it was stopped back to the menu
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.where; }

class StopAndContinue : public testing::TestWithParam<StopCase> {};

// Stopped while a tone plays (Ctrl+Z in a shell sends SIGTSTP when the terminal makes one):
// the shell gets its terminal back while the game is stopped, and after SIGCONT the game is
// raw again, redrawn on the fresh alternate screen, and goes on.
TEST_P(StopAndContinue, DuringATone) {
  const StopCase& c = GetParam();
  TempDir dir;
  dir.write("tiles.sys", "duration(20)\n");  // a sweep of more than 7 seconds
  PtyScreen game(game_in(dir, Hangup::default_action, Privileges::as_is, Group::own_group));
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); })) << game.screen().all_text();
  game.send(c.keys);
  ASSERT_TRUE(game.wait_until([&] { return c.started(game); })) << game.screen().all_text();

  game.signal(SIGTSTP);
  ASSERT_TRUE(game.wait_until([&] { return game.stopped(); })) << "the game did not stop";
  game.settle(100ms);
  EXPECT_TRUE(shell_modes_back(game.modes())) << "raw while stopped";
  EXPECT_FALSE(game.screen().alternate_screen()) << "the game's screen stays up while stopped";
  EXPECT_EQ(game.screen().mouse_mode(), VTERM_PROP_MOUSE_NONE) << "the shell gets the mouse back";
  // Ctrl+S at the shell stops the terminal's output; nothing may be written before the game
  // has the terminal raw again (which lets output flow), or that write never returns.
  game.send("\x13");

  game.signal(SIGCONT);
  ASSERT_TRUE(game.wait_until([&] { return game.screen().alternate_screen(); }));
  EXPECT_TRUE(game.wait_until([&] { return c.redrawn(game); }, 15s)) << game.screen().all_text();
  EXPECT_EQ(game.modes().c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw again";
  EXPECT_EQ(game.screen().mouse_mode(), VTERM_PROP_MOUSE_CLICK) << "the mouse reported again";
  game.send(c.to_quit);
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); })) << game.screen().all_text();
  game.send("q");
  EXPECT_TRUE(exited_with(game.wait_for_exit(), 0));
  EXPECT_EQ(dir.read("tiles.sys"), "duration(20)\n");
}

INSTANTIATE_TEST_SUITE_P(Tones, StopAndContinue,
                         testing::Values(StopCase{"the sweep", "s", sweeping, typing, "\r"},
                                         StopCase{"the clicks of the deal", "w", legends_shown,
                                                  dealt, "m"}));

// --- the stop race -------------------------------------------------------------------------

// A stop that lands right after a continue, before or while the game takes the terminal back,
// must find the terminal as the shell left it: a shell such as sh does not repair it.
TEST(StopRace, AStopRightAfterEachContinueNeverLeavesTheTerminalRaw) {
  TempDir dir;
  PtyScreen game(game_in(dir, Hangup::default_action, Privileges::as_is, Group::own_group));
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); }));
  game.signal(SIGTSTP);
  ASSERT_TRUE(game.wait_until([&] { return game.stopped(); }));
  constexpr int cycles = 1000;
  int raw_stops = 0;
  for (int i = 0; i < cycles; ++i) {
    game.signal(SIGCONT);
    // The stop lands at a different point of the hand-over each time: 0 to 99 microseconds
    // after the continue.
    const auto stop_at = std::chrono::steady_clock::now() + std::chrono::microseconds(i % 100);
    while (std::chrono::steady_clock::now() < stop_at) {
    }
    game.signal(SIGTSTP);
    ASSERT_TRUE(game.wait_until([&] { return game.stopped(); })) << "cycle " << i;
    if (!shell_modes_back(game.modes())) ++raw_stops;
  }
  RecordProperty("raw_stops", raw_stops);
  EXPECT_EQ(raw_stops, 0) << "stopped with the terminal raw, of " << cycles;

  game.signal(SIGCONT);
  ASSERT_TRUE(game.wait_until([&] { return !game.stopped() && menu_shown(game); }));
  game.send("q");
  EXPECT_TRUE(exited_with(game.wait_for_exit(), 0));
}

// --- a directory the game may not write ----------------------------------------------------

// No settings file yet, and none can be made. (A file there is written in place, or kept when
// the game may not write it: see the file fault tests.) The game runs from a copy that the
// dropped user may execute wherever the build lies.
TEST(ReadOnlyDirectory, QuitRestoresTheTerminalReportsAndExitsOne) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0555);
  testing_support::GameCopy copy;
  Launch launch = game_in(dir, Hangup::default_action, Privileges::dropped);
  launch.program = copy.program();
  PtyScreen game(launch);
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return menu_shown(game); })) << game.screen().all_text();
  game.send("q");
  const auto status = game.wait_for_exit();
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_TRUE(exited_with(status, 1)) << describe(status);
  EXPECT_TRUE(dir.names().empty());
  EXPECT_TRUE(shell_modes_back(game.modes()));
  EXPECT_FALSE(game.screen().alternate_screen());
  EXPECT_EQ(game.screen().mouse_mode(), VTERM_PROP_MOUSE_NONE);
  const std::string report =
      "tiles.sys: error: could not save settings: cannot create file: Permission denied";
  const std::string& out = game.output();
  ASSERT_NE(out.find(report), std::string::npos)
      << out.substr(out.size() > 400 ? out.size() - 400 : 0);
  EXPECT_GT(out.find(report), out.rfind("\x1b[?1049l"))
      << "reported before the terminal was restored";
}

}  // namespace
