#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>

#include "support/game_launch.h"
#include "support/pty_screen.h"
#include "support/temp_dir.h"

namespace {

using testing_support::exit_code;
using testing_support::game_launch;
using testing_support::menu_shown;
using testing_support::PtyScreen;
using testing_support::Rgb;
using testing_support::TempDir;
using namespace std::chrono_literals;

constexpr Rgb black{0, 0, 0};
constexpr Rgb light_grey{0xAA, 0xAA, 0xAA};

// Interior rows of the main menu start at 9; its items at column 33.
bool bar_on(const PtyScreen& s, int row) {
  const auto& vt = s.screen();
  return vt.background(row, 33) == black && vt.foreground(row, 33) == light_grey &&
         vt.background(row, 49) == black;
}

TEST(BinaryOnATerminal, MenuMovesWithArrowKeysAndQuitRestoresTheTerminal) {
  TempDir dir;
  PtyScreen session(game_launch(dir.path()));
  const auto& vt = session.screen();

  ASSERT_TRUE(session.wait_until([&] { return menu_shown(session); })) << "row 9: " << vt.text(9);
  EXPECT_EQ(vt.ch(8, 32), U'\u250C');
  EXPECT_EQ(vt.ch(15, 50), U'\u2518');
  EXPECT_EQ(vt.text(8, 35, 12), "KAVRIN v.2.0");
  EXPECT_EQ(vt.foreground(8, 32), light_grey);
  EXPECT_EQ(vt.background(8, 32), black);
  EXPECT_TRUE(bar_on(session, 9));
  EXPECT_EQ(vt.text(14, 33, 17), "Quit, for now....");
  EXPECT_EQ(vt.foreground(14, 33), black);
  EXPECT_EQ(vt.background(14, 33), light_grey);

  session.send("\x1b[B");
  ASSERT_TRUE(session.wait_until([&] { return bar_on(session, 10); }));
  EXPECT_EQ(vt.background(9, 33), light_grey);
  EXPECT_EQ(vt.foreground(9, 33), black);

  session.send("q");
  EXPECT_EQ(exit_code(session.wait_for_exit()), 0);
  EXPECT_EQ(dir.read("tiles.sys"), "duration(5)\n");
  const termios modes = session.modes();
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_NE(vt.text(9, 33, 15), "Work the Puzzle") << "still on the game's screen";
}

// Under LANG=C the terminal is not taken to be UTF-8: the frames are drawn in DEC Special
// Graphics, and not one byte above 0x7F reaches it.
TEST(BinaryOnATerminal, CLocaleDrawsTheFramesAsLinesInSevenBits) {
  TempDir dir;
  testing_support::Launch launch = game_launch(dir.path());
  launch.environment.push_back({"LC_ALL", "C"});
  launch.environment.push_back({"LANG", "C"});
  PtyScreen session(launch);
  auto& vt = session.screen();
  ASSERT_TRUE(session.wait_until([&] { return menu_shown(session); })) << "row 9: " << vt.text(9);
  EXPECT_EQ(vt.ch(8, 32), U'\u250C');
  EXPECT_EQ(vt.ch(8, 33), U'\u2500');
  EXPECT_EQ(vt.ch(12, 50), U'\u2502');
  EXPECT_EQ(vt.ch(15, 32), U'\u2514');
  EXPECT_EQ(vt.ch(15, 50), U'\u2518');
  EXPECT_EQ(vt.text(8, 35, 12), "KAVRIN v.2.0");
  EXPECT_TRUE(bar_on(session, 9));

  session.send("w");
  ASSERT_TRUE(session.wait_until([&] { return !menu_shown(session); }));
  session.send("m");
  ASSERT_TRUE(session.wait_until([&] { return menu_shown(session); }));
  session.send("q");
  EXPECT_EQ(exit_code(session.wait_for_exit()), 0);
  const std::string& out = session.output();
  EXPECT_NE(out.find("\x1b)0"), std::string::npos) << "the line-drawing set is G1";
  EXPECT_EQ(std::count_if(out.begin(), out.end(), [](char c) { return c & 0x80; }), 0);
  vt.feed("\x1b[1;1Hqx");  // the shell's prompt after the game
  EXPECT_EQ(vt.text(0, 0, 2), "qx");
}

// A wrong option is answered on the terminal as it is, before the game takes it over.
TEST(BinaryOnATerminal, UnknownOptionIsRefusedWithStatusTwo) {
  TempDir dir;
  testing_support::Launch launch = game_launch(dir.path());
  launch.arguments = {"--bogus"};
  PtyScreen session(launch);
  const auto& vt = session.screen();

  EXPECT_EQ(exit_code(session.wait_for_exit()), 2);
  EXPECT_EQ(vt.text(0, 0, 32), "kavrin: unknown option '--bogus'");
  EXPECT_EQ(vt.text(1, 0, 13), "Usage: kavrin");
  EXPECT_TRUE(session.modes().c_lflag & ICANON);
  EXPECT_EQ(dir.names(), std::set<std::string>{});
}

// What a player without sound cannot see: the unit of the sound setting and that long options
// may be shortened, answered on the terminal as it is.
TEST(BinaryOnATerminal, HelpGivesTheSoundUnitAndTheShortenedOptions) {
  TempDir dir;
  testing_support::Launch launch = game_launch(dir.path());
  launch.arguments = {"--he"};
  PtyScreen session(launch);

  EXPECT_EQ(exit_code(session.wait_for_exit()), 0);
  const std::string& out = session.output();
  for (const char* line :
       {"Usage: kavrin", "A long option may be shortened while it stays unambiguous",
        "Sound:   the Sound Setup duration is in hundredths of a second, and the sweep\r\n"
        "         lasts 37 times it: 5, the default, is a 1.9 s sweep"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
  EXPECT_TRUE(session.modes().c_lflag & ICANON);
  EXPECT_EQ(dir.names(), std::set<std::string>{});
}

// The mouse on the real game: a click chooses "Work the Puzzle", a click on tile 13 slides the
// bottom row, a click on "M = menu" goes back; the terminal has the mouse back at the end.
TEST(BinaryOnATerminal, ClicksPlayTheGameAndQuitGivesTheMouseBack) {
  TempDir dir;
  PtyScreen session(game_launch(dir.path()));
  const auto& vt = session.screen();
  ASSERT_TRUE(session.wait_until([&] { return menu_shown(session); })) << vt.all_text();
  EXPECT_EQ(vt.mouse_mode(), VTERM_PROP_MOUSE_CLICK);

  // The bottom row of the board, tiles 13, 15, 14 and the empty cell, as dealt and as slid.
  const std::string dealt = "\u250213 \u2502\u250215 \u2502\u250214 \u2502     ";
  const std::string slid = "     \u250213 \u2502\u250215 \u2502\u250214 \u2502";
  session.click(9, 40);
  ASSERT_TRUE(session.wait_until([&] { return vt.text(16, 30, 20) == dealt; })) << vt.all_text();
  session.click(16, 32);
  EXPECT_TRUE(session.wait_until([&] { return vt.text(16, 30, 20) == slid; })) << vt.text(16);
  session.click(0, 3);
  ASSERT_TRUE(session.wait_until([&] { return menu_shown(session); })) << vt.all_text();
  session.click(14, 40);
  EXPECT_EQ(exit_code(session.wait_for_exit()), 0);
  EXPECT_EQ(dir.read("tiles.sys"), "duration(5)\n");
  EXPECT_EQ(vt.mouse_mode(), VTERM_PROP_MOUSE_NONE);
}

TEST(BinaryOnATerminal, NoMouseLeavesTheMouseToTheTerminal) {
  TempDir dir;
  testing_support::Launch launch = game_launch(dir.path());
  launch.arguments = {"--no-mouse"};
  PtyScreen session(launch);
  ASSERT_TRUE(session.wait_until([&] { return menu_shown(session); }));
  EXPECT_EQ(session.screen().mouse_mode(), VTERM_PROP_MOUSE_NONE);
  EXPECT_EQ(session.output().find("\x1b[?1000h"), std::string::npos);
  session.send("q");
  EXPECT_EQ(exit_code(session.wait_for_exit()), 0);
}

}  // namespace
