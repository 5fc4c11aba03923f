/*
 * Runs the whole program against a scripted frontend and checks what it leaves behind: the last
 * screen, the tones, the error text, the exit status and the files in a temporary directory. A
 * test first writes any input files it needs, then calls the fixture's run with a key script, and
 * only then looks at the results. A script that ends in the menu or in a dialogue closes the input
 * there, which keeps that moment on the screen for checking. Parameterized suites repeat one check
 * over stray board facts, information pages, unreadable files and menu numbers out of range.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "app/headless_frontend.h"
#include "app/shell.h"
#include "common/random.h"
#include "console/pc_keys.h"
#include "puzzle/board.h"
#include "store/fact_store.h"
#include "support/headless.h"
#include "support/temp_dir.h"

namespace {

using app_testing::HeadlessFrontend;
using app_testing::ScriptEnd;
using testing_support::TempDir;
namespace keys = console::pc_keys;

const std::string down(keys::down);
const std::string notice(app::title_notice);

// Where the main menu stands on the screen, frame included.
bool in_menu(int row, int col) { return row >= 8 && row <= 15 && col >= 32 && col <= 50; }

// Every cell off the menu is a blank in `attr`; the first one that is not, else "".
std::string off_menu_problem(const console::Frame& frame, int attr) {
  // Cells are searched row by row from the top left, so the text returned names the topmost bad
  // cell, such as "cell 0,5". Returning text instead of a bool lets EXPECT_EQ against "" print the
  // place on failure.
  for (int row = 0; row < console::screen_rows; ++row) {
    for (int col = 0; col < console::screen_cols; ++col) {
      if (in_menu(row, col)) continue;
      if (frame.at(row, col) != console::Cell{' ', static_cast<std::uint8_t>(attr)}) {
        return "cell " + std::to_string(row) + "," + std::to_string(col);
      }
    }
  }
  return "";
}

// dir_ is declared first and so destroyed last, after the program that works in it. errors_
// likewise outlives the frontend, which is constructed with it.
class WholeProgram : public ::testing::Test {
 protected:
  // One run of the program in the test's directory; status and frontend kept for checks.
  int run(const console::KeyScript& keys, ScriptEnd end = ScriptEnd::fails_the_test) {
    // Both objects are built anew, so a second run in one test counts tones, restores and unread
    // keys from zero and gets its facts from the files again. The directory and errors_ carry
    // over: the second run sees what the first one saved, and error text adds up.
    frontend_ = std::make_unique<HeadlessFrontend>(keys, end, errors_);
    // refusal_ has to be set before run is called, as it is handed on here, before the program
    // starts.
    frontend_->refusal = refusal_;
    program_ = std::make_unique<app::Program>(
        dir_.path(), std::make_unique<common::ScriptedRandom>(std::vector<double>{0.3, 0.7}));
    return app::run_program(*frontend_, *program_, errors_);
  }

  // Nothing is returned when the file does not exist, which tells "never saved" from "saved
  // empty".
  std::optional<std::string> settings() const { return dir_.read("tiles.sys"); }
  const console::Frame& screen() const { return frontend_->last_frame(); }
  std::string errors() const { return errors_.str(); }

  TempDir dir_;
  std::string refusal_;
  std::ostringstream errors_;
  std::unique_ptr<HeadlessFrontend> frontend_;
  std::unique_ptr<app::Program> program_;
};

// No file exists at the start, so the default duration of 5 is all there is to save. Row 9,
// columns 33-49, is checked separately because off_menu_problem skips the menu's rectangle.
TEST_F(WholeProgram, FirstRunQuitSavesOnlyTheDefaultDuration) {
  EXPECT_EQ(run("q"), 0);
  EXPECT_EQ(settings(), "duration(5)\n");
  EXPECT_EQ(errors(), "");
  EXPECT_EQ(frontend_->restores, 1);
  EXPECT_EQ(off_menu_problem(screen(), 0x07), "");
  EXPECT_EQ(screen().text(9, 33, 17), std::string(17, ' ')) << "the screen is cleared at quit";
}

// The script is empty, so the input closes at the first key the menu asks for and the last frame
// is the untouched start screen.
TEST_F(WholeProgram, FirstRunShowsTitleAndMenuInDefaultColours) {
  run("", ScriptEnd::closes_input);
  const console::Frame& shown = screen();
  EXPECT_EQ(shown.text(24, 12, static_cast<int>(notice.size())), notice);
  EXPECT_EQ(shown.at(24, 12).attr, 0x07);
  EXPECT_EQ(shown.at(0, 0).attr, 0x07);
  EXPECT_EQ(shown.at(8, 32).attr, 0x07);   // frame
  EXPECT_EQ(shown.at(9, 33).attr, 0x07);   // bar on the first item
  EXPECT_EQ(shown.at(10, 33).attr, 0x70);  // the other items
  EXPECT_EQ(shown.text(9, 33, 15), "Work the Puzzle");
}

// The file holds attributes in decimal: 23 is 0x17, 31 is 0x1F and 71 is 0x47. Reversing swaps the
// two three-bit colours and leaves the intensity bit where it is: 0x1F has foreground 7, intensity
// 8 and background 1, which gives background 7 and foreground 1 + 8, so 0x79 and not 0xF1.
TEST_F(WholeProgram, StoredColoursPaintBackgroundAndMenu) {
  dir_.write("tiles.sys",
             "colors(bkgrd,23)\ncolors(wattr_odd_tile,31)\ncolors(frattr_odd_tile,23)\n"
             "colors(wattr_even_tile,79)\ncolors(frattr_even_tile,71)\nduration(5)\n");
  run("", ScriptEnd::closes_input);
  const console::Frame& shown = screen();
  EXPECT_EQ(shown.at(0, 0).attr, 23);
  EXPECT_EQ(shown.at(24, 12).attr, 23);
  EXPECT_EQ(shown.at(8, 32).attr, 71);    // even tiles' border
  EXPECT_EQ(shown.at(10, 33).attr, 31);   // odd tiles' face
  EXPECT_EQ(shown.at(9, 33).attr, 0x79);  // the face reversed
}

// The default duration is added only when the files gave none; here 12 must stay the single
// duration fact. The capital Q also covers the menu letter in upper case.
TEST_F(WholeProgram, StoredDurationIsNotDoubled) {
  dir_.write("tiles.sys", "colors(bkgrd,7)\nduration(12)\n");
  EXPECT_EQ(run("Q"), 0);
  EXPECT_EQ(settings(), "colors(bkgrd,7)\nduration(12)\n");
}

// The sweep plays a negative setting as 0, but the setting itself is kept as typed.
TEST_F(WholeProgram, ANegativeDurationTypedInTheSoundSetupIsSavedAsTyped) {
  EXPECT_EQ(run("s-1\r\rq"), 0);
  EXPECT_EQ(settings(), "duration(-1)\n");
}

// The colour read from the tune file ends up in tiles.sys, while factor, octave and notes do not.
// The tune file itself must stay as it was, byte for byte.
TEST_F(WholeProgram, TuneFactsAreNeverSavedButItsSettingsAre) {
  dir_.write("tiletune.dmz",
             "factor(5)\noctave(1)\nnotes([10,440,10,0,20,660])\ncolors(bkgrd,23)\n");
  EXPECT_EQ(run("q"), 0);
  EXPECT_EQ(settings(), "colors(bkgrd,23)\nduration(5)\n");
  EXPECT_EQ(dir_.read("tiletune.dmz"),
            "factor(5)\noctave(1)\nnotes([10,440,10,0,20,660])\ncolors(bkgrd,23)\n");
}

// Two moves change the board before m returns to the menu, so a board fact that slipped into the
// save would show up beside the duration.
TEST_F(WholeProgram, BoardIsNotSavedAfterPlaying) {
  EXPECT_EQ(run("w" + std::string(keys::up) + std::string(keys::left) + "m" + "q"), 0);
  EXPECT_EQ(settings(), "duration(5)\n");
  EXPECT_EQ(frontend_->keys_left(), 0u);
}

// The text is written to the named file before the run, so a case can put its facts in the
// settings or in the tune.
struct StrayBoardCase {
  const char* name;
  const char* file;
  const char* text;
};

// GoogleTest finds this overload through the argument's type and prints the case's name on failure
// in place of the raw bytes of the struct.
void PrintTo(const StrayBoardCase& c, std::ostream* os) { *os << c.name; }

class StrayBoardFacts : public WholeProgram,
                        public ::testing::WithParamInterface<StrayBoardCase> {};

// Board facts in a hand-made file would stand for tiles that were never drawn, or send a tile
// into an occupied cell; the puzzle is dealt afresh all the same, and Down moves tile 12.
TEST_P(StrayBoardFacts, AreDroppedSoThePuzzleStartsFromTheStartBoard) {
  const StrayBoardCase& c = GetParam();
  dir_.write(c.file, c.text);
  // The input closes right after Down, so the board is examined after exactly one move.
  run("w" + down, ScriptEnd::closes_input);
  const store::FactStore& facts = program_->facts();
  // A stray db fact that survived would make this 16 or more. Down takes tile 12 from cell 112 to
  // the blank corner 116, so the blank is then at 112.
  EXPECT_EQ(facts.count<store::Db>(), 15u);
  EXPECT_EQ(facts.all<store::Blank>(), std::vector<store::Blank>{{112}});
  EXPECT_EQ(puzzle::tile_in_cell(facts, 116), (puzzle::TileInCell{"12", 112}));
  EXPECT_EQ(puzzle::tile_in_cell(facts, 101), (puzzle::TileInCell{" 2", 102}));
  // Tiles are 3 rows by 5 columns. Cell 101 has its number at 7,31, and cell 116 lies three tiles
  // down and three across: 7 + 9 = 16 and 31 + 15 = 46.
  EXPECT_EQ(screen().text(16, 46, 2), "12");
  EXPECT_EQ(screen().text(7, 31, 2), " 2");
}

// The last case fills cell 116, the very cell that tile 12 must slide into, and does so from the
// tune file, so both files are covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrayBoardFacts,
    ::testing::Values(
        StrayBoardCase{"a blank in the settings", "tiles.sys", "blank(101)\nduration(5)\n"},
        StrayBoardCase{"a board in the settings", "tiles.sys",
                       "db(101,\" 1\",101)\ndb(102,\" 2\",102)\nblank(116)\n"},
        StrayBoardCase{"a tile in the tune", "tiletune.dmz", "db(116,\" 5\",105)\n"}));

// The puzzle drawn and left, then every colour of the setup moved one step down the palette
// (foreground + 1): the background becomes 0x08, tile faces 0x71, tile borders 0x08.
std::string color_setup_keys() {
  // The puzzle has to be drawn first: c on a fresh start only shows a notice and sets no colours.
  std::string keys = "wmc";
  // Seven rounds, one for each colors fact that gets saved. The local variable does not hide the
  // namespace in keys::enter, because a name before :: is looked up only among namespaces and
  // types.
  for (int step = 0; step < 7; ++step) keys += down + std::string(keys::enter);
  return keys;
}

// The setup changes the tile colours that a stored file would give the menu, yet the menu keeps
// 0x07 and 0x70 from the start of the run. Only the background follows at once.
TEST_F(WholeProgram, MenuKeepsItsStartColoursAfterColourSetup) {
  run(color_setup_keys(), ScriptEnd::closes_input);
  EXPECT_EQ(screen().at(8, 32).attr, 0x07);
  EXPECT_EQ(screen().at(10, 33).attr, 0x70);
  EXPECT_EQ(screen().at(0, 0).attr, 0x08) << "the background takes the new colour at once";
}

// Each saved value is its default plus one: 0x07 becomes 8, 0x70 becomes 113 and the 0 of p_bkgrd
// becomes 1.
TEST_F(WholeProgram, ColoursChosenInTheRunAreSavedBeforeTheDuration) {
  EXPECT_EQ(run(color_setup_keys() + "q"), 0);
  EXPECT_EQ(settings(),
            "colors(bkgrd,8)\ncolors(p_bkgrd,1)\ncolors(frame,113)\ncolors(wattr_odd_tile,113)\n"
            "colors(frattr_odd_tile,8)\ncolors(wattr_even_tile,113)\ncolors(frattr_even_tile,8)\n"
            "duration(5)\n");
}

// Two Downs put the bar on row 11. After Esc it must be on row 9 again, with row 11 back in the
// plain item colour.
TEST_F(WholeProgram, EscBringsTheMenuBackOnTheFirstItem) {
  run(down + down + std::string(keys::esc), ScriptEnd::closes_input);
  EXPECT_EQ(screen().at(9, 33).attr, 0x07);
  EXPECT_EQ(screen().at(11, 33).attr, 0x70);
  EXPECT_EQ(screen().text(24, 12, static_cast<int>(notice.size())), notice) << "nothing ran";
}

// A case gives the keys that open the page and the one that leaves it; x is used where no other is
// given.
struct PageCase {
  const char* name;
  console::KeyScript keys;
  console::KeyScript leave = "x";
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class InformationPages : public WholeProgram, public ::testing::WithParamInterface<PageCase> {};

// The page is left with any key; the menu then stands over a blank background.
TEST_P(InformationPages, LeaveTheBackgroundBlank) {
  // The input closes only after the leaving key, so the frame checked is the menu after the page
  // has gone.
  run(GetParam().keys + GetParam().leave, ScriptEnd::closes_input);
  EXPECT_EQ(off_menu_problem(screen(), 0x07), "");
  EXPECT_EQ(screen().text(9, 33, 15), "Work the Puzzle");
}

// Three Downs take the bar from row 9 to row 12, the row pressed in the fifth case; four reach row
// 13, where F10 chooses as Enter does. The last press is on the bottom right cell of the screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, InformationPages,
    ::testing::Values(
        PageCase{"program info by letter", "p"}, PageCase{"money matters by letter", "M"},
        PageCase{"program info by bar", down + down + down + std::string(keys::enter)},
        PageCase{"money matters by F10", down + down + down + down + std::string(keys::f10)},
        PageCase{"program info by a press, left by one", console::press_at(12, 40),
                 console::press_at(3, 3)},
        PageCase{"money matters left by a press", "M", console::press_at(24, 79)}));

// --- pointer presses ---------------------------------------------------------------------------

using console::press_at;

const std::vector<console::Tone> click{{4, 880}, {4, 660}};

// The tones come out as one flat list, as the frontend records them, so clicks(3) holds six.
std::vector<console::Tone> clicks(int count) {
  std::vector<console::Tone> tones;
  for (int i = 0; i < count; ++i) tones.insert(tones.end(), click.begin(), click.end());
  return tones;
}

// The main menu's items stand on rows 9-14 from column 33.
TEST_F(WholeProgram, APressOnAMenuItemRunsIt) {
  run(press_at(9, 40), ScriptEnd::closes_input);
  EXPECT_EQ(screen().text(0, 0, 8), "M = menu") << "Work the Puzzle runs";
  EXPECT_EQ(frontend_->tones(), clicks(15)) << "the board dealt";
  EXPECT_EQ(run(press_at(14, 49)), 0) << "Quit, for now.... by its last cell";
  EXPECT_EQ(settings(), "duration(5)\n");
}

// The bottom row is dealt as 13, 15, 14, blank, so a press on 13 moves all three one cell right
// and leaves the blank in 113. The expected text is split after each \xB3 because the digits of a
// tile number would otherwise be read as part of the hex escape.
TEST_F(WholeProgram, APressSlidesThreeTilesWithAClickEach) {
  run("w" + press_at(16, 32), ScriptEnd::closes_input);  // tile 13, bottom left
  const auto& tones = frontend_->tones();
  // This must stop the test on failure: with fewer than six tones, end() - 6 would point before
  // the start of the list.
  ASSERT_EQ(tones.size(), clicks(15).size() + 6);
  EXPECT_EQ(std::vector<console::Tone>(tones.end() - 6, tones.end()), clicks(3));
  // clang-format off
  EXPECT_EQ(screen().text(16, 30, 20), "     \xB3" "13 \xB3\xB3" "15 \xB3\xB3" "14 \xB3");
  // clang-format on
  EXPECT_EQ(program_->facts().all<store::Blank>(), std::vector<store::Blank>{{113}});
}

// The random draws run 0.3, 0.7, ...: the first is Right, which slides 14 into the corner.
TEST_F(WholeProgram, APressOnTheScrambleLegendScrambles) {
  run("w" + press_at(24, 6), ScriptEnd::closes_input);
  EXPECT_EQ(frontend_->tones(), clicks(17)) << "the deal, then the step's two clicks";
  EXPECT_EQ(puzzle::tile_in_cell(program_->facts(), 116), (puzzle::TileInCell{"14", 114}));
}

// In the palette 0x1E, yellow on blue, is row 6 + 14, columns 5-7: the first press shows it
// on the screen, the second chooses it as Enter would; Esc keeps the other six.
TEST_F(WholeProgram, PalettePressesPreviewAndChoose) {
  run("wmc" + press_at(20, 6), ScriptEnd::closes_input);
  EXPECT_EQ(screen().at(0, 0).attr, 0x1E) << "previewed on the screen background";
  EXPECT_NE(screen().text(4, 0, 30).find(" Color selection 30 "), std::string::npos)
      << "still choosing";

  // Setup asks for seven colours and the presses settle only the first. The second press is one
  // column further right but on the same palette entry, so it still counts as choosing 0x1E, saved
  // as 30.
  std::string six_escs;
  for (int i = 0; i < 6; ++i) six_escs += keys::esc;
  EXPECT_EQ(run("wmc" + press_at(20, 6) + press_at(20, 7) + six_escs + "q"), 0);
  EXPECT_EQ(settings(),
            "colors(bkgrd,30)\ncolors(p_bkgrd,0)\ncolors(frame,112)\ncolors(wattr_odd_tile,112)\n"
            "colors(frattr_odd_tile,7)\ncolors(wattr_even_tile,112)\ncolors(frattr_even_tile,7)\n"
            "duration(5)\n");
}

// No puzzle was drawn, so c shows only the notice. The press must be used up by it, leaving q for
// the menu.
TEST_F(WholeProgram, APressDismissesTheColourSetupNotice) {
  EXPECT_EQ(run("c" + press_at(10, 10) + "q"), 0);
  EXPECT_EQ(frontend_->keys_left(), 0u);
  EXPECT_EQ(settings(), "duration(5)\n") << "no colours were set";
}

// The sound setup's line is typed: presses neither type nor end it.
TEST_F(WholeProgram, TheSoundSetupLineIgnoresPresses) {
  // The digits on either side of the first press must join to 12, and the press after them must
  // not end the line early.
  EXPECT_EQ(run("s1" + press_at(13, 40) + "2" + press_at(0, 0) + "\r" + keys::enter + "q"), 0);
  EXPECT_EQ(settings(), "duration(12)\n");
}

// report_start holds the file name and the number of the offending line, counted from 1.
struct BadFileCase {
  const char* name;
  const char* file;
  const char* text;
  const char* report_start;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

class BadFile : public WholeProgram, public ::testing::WithParamInterface<BadFileCase> {};

// The q must be left unread and the frontend unopened, which shows that loading failed before any
// terminal work. The bad file must also survive unchanged.
TEST_P(BadFile, StopsBeforeTheTerminalIsOpenedAndNamesTheLine) {
  const BadFileCase& c = GetParam();
  dir_.write(c.file, c.text);
  EXPECT_EQ(run("q"), 1);
  EXPECT_EQ(frontend_->opens, 0);
  EXPECT_EQ(frontend_->keys_left(), 1u);
  const std::string report = errors();
  // rfind with position 0 can match only at the very start, so this is a starts-with check.
  EXPECT_EQ(report.rfind(c.report_start, 0), 0u) << report;
  EXPECT_NE(report.find(": error: "), std::string::npos) << report;
  // The first newline must also be the last character. An empty report would pass this as well,
  // since npos equals size() - 1 when the size is 0, so the start of the text is checked
  // separately.
  EXPECT_EQ(report.find('\n'), report.size() - 1) << "one line: " << report;
  EXPECT_EQ(dir_.read(c.file), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFile,
    ::testing::Values(BadFileCase{"blank inside the settings", "tiles.sys",
                                  "duration(5)\ncolors( bkgrd,7)\n", "tiles.sys:2:"},
                      BadFileCase{"value out of range", "tiles.sys", "duration(40000)\n",
                                  "tiles.sys:1:"},
                      BadFileCase{"empty line in the tune", "tiletune.dmz",
                                  "factor(5)\n\noctave(1)\n", "tiletune.dmz:2:"}));

// The refusal ends the run with status 1 and a single report, and no settings file is created.
TEST_F(WholeProgram, NoTerminalIsReportedAfterTheFilesWereRead) {
  refusal_ = "standard input is not a terminal";
  EXPECT_EQ(run("q"), 1);
  EXPECT_EQ(errors(), "kavrin: standard input is not a terminal\n");
  EXPECT_EQ(settings(), std::nullopt);
}

TEST_F(WholeProgram, ClosedInputSavesNothingAndGivesTheTerminalBack) {
  dir_.write("tiles.sys", "duration(7)\n");
  EXPECT_EQ(run("w" + std::string(keys::up), ScriptEnd::closes_input), 1);
  EXPECT_EQ(settings(), "duration(7)\n");
  EXPECT_EQ(frontend_->restores, 1);
  EXPECT_EQ(frontend_->errors_at_restore, "") << "the report comes after the restore";
  const std::string report = errors();
  // Needed beside the newline check below, which an empty report would pass.
  EXPECT_FALSE(report.empty());
  EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
}

// The settings file leads into a directory that does not exist, so the new file cannot be
// made beside it, whoever runs the test.
TEST_F(WholeProgram, FailedSaveIsReportedAfterTheRestoreAndLeavesTheScreen) {
  // The dangling link reads as a missing file, so the program starts with defaults and fails only
  // when it saves.
  std::filesystem::create_symlink(dir_.path() / "missing" / "tiles.sys", dir_.path() / "tiles.sys");
  EXPECT_EQ(run("q"), 1);
  EXPECT_EQ(frontend_->restores, 1);
  EXPECT_EQ(frontend_->errors_at_restore, "");
  const std::string report = errors();
  EXPECT_EQ(report.rfind("tiles.sys: error: could not save settings: ", 0), 0u) << report;
  EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
  // The link itself must remain; a save that replaced it with a regular file would fail here.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "tiles.sys"));
  EXPECT_EQ(screen().text(24, 12, static_cast<int>(notice.size())), notice)
      << "the screen is not cleared on a failed save";
}

struct NotAChoiceCase {
  int choice;
};

void PrintTo(const NotAChoiceCase& c, std::ostream* os) { *os << "choice " << c.choice; }

// Uses the shell alone, without run_program, because these numbers are passed straight to
// run_menu_choice.
class NotAChoice : public ::testing::TestWithParam<NotAChoiceCase> {};

// Esc gives 0; nothing outside 1..6 may draw, read a key or touch the settings.
TEST_P(NotAChoice, RunsNothing) {
  // The single key is a probe: it must still be unread after the call.
  testing_support::Headless h("x");
  TempDir dir;
  app::Shell shell(h.ctx, dir.path() / "tiles.sys");
  shell.show_title_screen();
  // A copy is taken, so the comparison below is with the screen as it was before the call.
  const console::Frame before = h.console.screen();

  EXPECT_FALSE(shell.run_menu_choice(static_cast<app::MenuChoice>(GetParam().choice)));
  EXPECT_EQ(h.console.screen().cells, before.cells);
  EXPECT_EQ(h.device.keys_left(), 1u);
  EXPECT_EQ(dir.read("tiles.sys"), std::nullopt);
}

// 0 and 7 are the nearest values on either side of 1..6, and -1 covers negative numbers.
INSTANTIATE_TEST_SUITE_P(Cases, NotAChoice,
                         ::testing::Values(NotAChoiceCase{0}, NotAChoiceCase{7},
                                           NotAChoiceCase{-1}));

}  // namespace
