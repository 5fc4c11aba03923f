/*
 * Runs the built game in a pseudo-terminal and judges it by the screen it draws, the file it
 * leaves and the way it ends. Each test gives the binary a TempDir of its own and pumps output
 * until the expected screen shows before it sends a key, so that no key arrives ahead of the
 * screen it is meant for.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/pty_session.h"
#include "app/temp_dir.h"

namespace {

using app_testing::PtySession;
using app_testing::Rgb;
using app_testing::TempDir;

constexpr Rgb black{0, 0, 0};
constexpr Rgb light_grey{0xAA, 0xAA, 0xAA};

std::string binary() {
  const char* dir = std::getenv("KAVRIN_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/kavrin";
}

// Interior rows of the main menu start at 9; its items at column 33.
bool bar_on(const PtySession& s, int row) {
  // The bar has the items' colours swapped: light grey on black. Column 49 is the last of the 17
  // item cells, so the bar must reach past a shorter text such as "Work the Puzzle", which ends at
  // column 47.
  return s.background(row, 33) == black && s.foreground(row, 33) == light_grey &&
         s.background(row, 49) == black;
}

TEST(BinaryOnATerminal, MenuMovesWithArrowKeysAndQuitRestoresTheTerminal) {
  TempDir dir;
  PtySession session(binary(), dir.path());

  ASSERT_TRUE(session.pump_until([&] { return session.text(9, 33, 15) == "Work the Puzzle"; }))
      << "row 9: " << session.text(9, 0, 80);
  EXPECT_EQ(session.char_at(8, 32), U'\u250C');
  EXPECT_EQ(session.char_at(15, 50), U'\u2518');
  EXPECT_EQ(session.text(8, 35, 12), "KAVRIN v.2.0");
  EXPECT_EQ(session.foreground(8, 32), light_grey);
  EXPECT_EQ(session.background(8, 32), black);
  EXPECT_TRUE(bar_on(session, 9));
  EXPECT_EQ(session.text(14, 33, 17), "Quit, for now....");
  EXPECT_EQ(session.foreground(14, 33), black);
  EXPECT_EQ(session.background(14, 33), light_grey);

  session.send("\x1b[B");
  ASSERT_TRUE(session.pump_until([&] { return bar_on(session, 10); }));
  EXPECT_EQ(session.background(9, 33), light_grey);
  EXPECT_EQ(session.foreground(9, 33), black);

  session.send("q");
  EXPECT_EQ(session.wait_exit(), 0);
  // Nothing put this file in the directory beforehand, so the game itself wrote it.
  EXPECT_EQ(dir.read("tiles.sys"), "duration(5)\n");
  // Echo and line-by-line input must be on again, or the shell that gets the terminal back would
  // show nothing typed.
  const termios modes = session.modes();
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_NE(session.text(9, 33, 15), "Work the Puzzle") << "still on the game's screen";
}

// Closing the terminal window must end the game at once and leave the settings as they were:
// either the hang-up signal ends it (after the terminal was restored) or the lost input does.
TEST(BinaryOnATerminal, HangUpEndsTheGameWithoutSaving) {
  TempDir dir;
  dir.write("tiles.sys", "duration(8)\n");
  PtySession session(binary(), dir.path());
  ASSERT_TRUE(session.pump_until([&] { return session.text(9, 33, 15) == "Work the Puzzle"; }));

  session.send("w");
  // The hang-up must come after the menu is left, so this waits for w to take effect.
  ASSERT_TRUE(session.pump_until([&] { return session.text(9, 33, 15) != "Work the Puzzle"; }));
  session.hang_up();
  const std::optional<int> status = session.wait_exit();
  // Asserted before the status is looked at, so that an empty status below means an end by signal
  // and not a game still running.
  ASSERT_TRUE(session.ended()) << "still running after the hang-up";
  if (status) {
    EXPECT_EQ(*status, 1);
  } else {
    EXPECT_EQ(session.end_signal(), SIGHUP);
  }
  EXPECT_EQ(dir.read("tiles.sys"), "duration(8)\n");
}

}  // namespace
