/*
 * Drives the colour dialogue with scripted keys on a headless console and checks the facts it
 * stores and the screen it leaves. ColorSetup opens the background window; draw_puzzle then puts a
 * board in the fact store, without which the dialogue shows a notice and returns false. Keys are
 * queued before the call, because the dialogue reads them as it runs. Where a test wants to look
 * at a waiting screen it lets the keys run out, and ScriptExhausted breaks off the call with the
 * windows still open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "puzzle/board.h"
#include "puzzle/play_loop.h"
#include "setup/color_setup.h"
#include "support/headless.h"

namespace {

using store::ColorItem;
using testing_support::Headless;
namespace keys = console::pc_keys;

// Character in the corner cell of a framed window; finding it at a tile's corner is how these
// tests tell that the tile has a frame.
constexpr unsigned char top_left = 0xDA;

// Joins keys by length, not up to a terminator, so a key sequence that holds a zero byte would
// come through whole.
std::string script(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

// A count of zero gives an empty string, which the first step's preview test relies on when it
// asks for `step - 1` keys.
std::string repeated(std::string_view key, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += key;
  return out;
}

// Keeps the order of the facts, so comparing the result with a list also checks the order in which
// they were stored.
std::vector<store::Colors> colours(const store::FactStore& facts) {
  return facts.all<store::Colors>();
}

// The built-in colours, in the order the dialogue stores them.
std::vector<store::Colors> first_run_colours() {
  // clang-format off
  return {
      {ColorItem::bkgrd, 0x07},           {ColorItem::p_bkgrd, 0x00},
      {ColorItem::frame, 0x70},           {ColorItem::wattr_odd_tile, 0x70},
      {ColorItem::frattr_odd_tile, 0x07}, {ColorItem::wattr_even_tile, 0x70},
      {ColorItem::frattr_even_tile, 0x07},
  };
  // clang-format on
}

// The program as the main menu leaves it: the whole-screen background window current.
struct ColorSetup : Headless {
  // Window 32 covers all 25 rows and 80 columns. Tests of the notice pass 0x1E, because the notice
  // itself is drawn in 0x07 and would not stand out from the default.
  explicit ColorSetup(int screen_attr = 0x07) {
    console.open_window(32, {screen_attr, 0}, "", {0, 0, 25, 80});
  }
  // Works the puzzle once and leaves with M, so a board exists.
  void draw_puzzle() {
    // The key has to be queued first: play_puzzle reads it, returns, and leaves the board's facts
    // behind.
    device.push_keys("M");
    puzzle::play_puzzle(ctx);
  }
  // Screen position of a tile's top-left corner, from the cell it lies in.
  std::pair<int, int> tile_corner(int tile) const {
    // A tile's window number is 100 plus the tile, so tile 15 is looked up as window 115. The
    // result is {-1, -1} when no Db fact has that window or its cell has no position, and callers
    // check the row before using it.
    const auto db =
        facts.first_if<store::Db>([tile](const store::Db& d) { return d.window == 100 + tile; });
    const auto place = db ? puzzle::cell_position(db->cell) : std::nullopt;
    return place ? std::pair{place->row, place->col} : std::pair{-1, -1};
  }
  bool tile_framed_on_screen(int tile) const {
    const auto [row, col] = tile_corner(tile);
    // The row test comes first so that the screen is not read at row -1 for a tile without a
    // place.
    return row >= 0 && console.screen().at(row, col).ch == top_left;
  }
};

// --- the refusal before the puzzle was drawn ---------------------------------------------

TEST(ColorSetupRefusal, ShowsTheNoticeInALightGreyBoxWhileWaiting) {
  ColorSetup h(0x1E);
  // With no key queued, the wait for a key throws and the notice stays on the screen for the
  // checks below.
  EXPECT_THROW(setup::color_setup(h.ctx), console::ScriptExhausted);
  const console::Frame& screen = h.console.screen();
  // The box is 6 rows by 70 columns with its border included, so every cell from (8, 5) to (13,
  // 74) must carry the notice's attribute.
  for (int row = 8; row <= 13; ++row) {
    for (int col = 5; col <= 74; ++col)
      ASSERT_EQ(screen.at(row, col).attr, 0x07) << row << "," << col;
  }
  EXPECT_EQ(screen.at(8, 5).ch, top_left);
  EXPECT_EQ(screen.at(13, 74).ch, 0xD9);
  // These two cells lie just outside opposite corners of the box and must still show the
  // background.
  EXPECT_EQ(screen.at(7, 5).attr, 0x1E);
  EXPECT_EQ(screen.at(14, 75).attr, 0x1E);
  const std::vector<std::string> lines{
      "  Sorry -- Color Setup can be changed only after the puzzle has",
      "  been drawn. From the main menu, choose \"Work the Puzzle\".",
      "  When the puzzle is on-screen, press 'M' for menu.",
      "  Then reselect \"Color Setup\".                 (press a key now)  ",
  };
  for (int i = 0; i < 4; ++i) {
    std::string expected = lines[static_cast<std::size_t>(i)];
    // The inside of the box is 68 columns wide, from 6 to 73. Padding the text to that width makes
    // the comparison cover the blanks after it too.
    expected.resize(68, ' ');
    EXPECT_EQ(screen.text(9 + i, 6, 68), expected) << "line " << i + 1;
  }
}

class ColorSetupRefusalKey : public ::testing::TestWithParam<std::string_view> {};

// The `q` queued behind the key shows how much was read. If part of a longer key were left over,
// wait_key would return that part instead of `q`.
TEST_P(ColorSetupRefusalKey, TakesTheWholeKeyAndRestoresTheScreen) {
  ColorSetup h(0x1E);
  // Gives the screen some content, so that putting back a blank area would not pass for restoring
  // it.
  h.console.put_text("under the notice");
  h.device.push_keys(script({GetParam(), "q"}));
  const console::Frame before = h.console.screen();
  EXPECT_FALSE(setup::color_setup(h.ctx));
  EXPECT_EQ(h.console.wait_key(), 'q');
  EXPECT_EQ(h.console.screen().cells, before.cells);
  EXPECT_EQ(h.console.window_stack(), std::vector<int>{32});
  EXPECT_TRUE(colours(h.facts).empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, ColorSetupRefusalKey,
                         ::testing::Values(keys::right, keys::f1, keys::esc, keys::enter,
                                           std::string_view("a")));

TEST(ColorSetupRefusal, WithNoRoomForTheNoticeNothingChanges) {
  ColorSetup h(0x1E);
  // Fills the console to its limit with one-cell windows, so that the notice cannot be opened.
  while (h.console.window_count() < console::Console::max_windows) {
    h.console.open_window(60, {0x1E, 0}, "", {0, 0, 1, 1});
  }
  h.device.push_keys("q");
  const std::vector<int> windows = h.console.window_stack();
  const console::Frame before = h.console.screen();
  EXPECT_FALSE(setup::color_setup(h.ctx));
  EXPECT_EQ(h.console.window_stack(), windows);
  EXPECT_EQ(h.console.screen().cells, before.cells);
  // The key is still there, so the dialogue returned without waiting for an answer to a notice
  // nobody could see.
  EXPECT_EQ(h.console.wait_key(), 'q');
}

// --- the dialogue --------------------------------------------------------------------------

TEST(ColorSetupDialogue, EscAtEveryStepStoresTheDefaultsInOrder) {
  ColorSetup h;
  h.draw_puzzle();
  // One Esc for each of the seven steps; Esc keeps the colour that the step started with.
  h.device.push_keys(repeated(keys::esc, 7));
  EXPECT_TRUE(setup::color_setup(h.ctx));
  EXPECT_EQ(colours(h.facts), first_run_colours());
  EXPECT_EQ(h.console.query_window().number, 32);
  const console::Frame& screen = h.console.screen();
  // The puzzle and tile previews must be gone too, so the whole screen is compared with blanks,
  // not just the dialogue's own rows.
  for (int row = 0; row < console::screen_rows; ++row) {
    EXPECT_EQ(screen.text(row), std::string(console::screen_cols, ' ')) << "row " << row;
  }
}

// A lone stored frame is not what the lookup shows (it needs the puzzle background too), so
// it is not what gets stored either; the stray `tile` fact goes with the rest.
TEST(ColorSetupDialogue, StoresWhatTheWindowsShowInPlaceOfEarlierColours) {
  ColorSetup h;
  h.facts.add_fact(store::Colors{ColorItem::frame, 0x40});
  h.facts.add_fact(store::Colors{ColorItem::tile, 0x11});
  h.draw_puzzle();
  h.device.push_keys(repeated(keys::esc, 7));
  setup::color_setup(h.ctx);
  EXPECT_EQ(colours(h.facts), first_run_colours());
}

// Right and left change the attribute by 0x10, down and up by 1, starting from the colour in use
// for that step. Two rights from 0x07 therefore give 0x27, and left then down from 0x70 gives
// 0x61. The second half of the test opens the puzzle again to see the stored colours on its
// windows.
TEST(ColorSetupDialogue, StoresTheChosenColoursAndTheNextEntryShowsThem) {
  ColorSetup h;
  h.draw_puzzle();
  const auto board_before = h.facts.all<store::Db>();
  h.device.push_keys(script({
      keys::right, keys::enter,               // screen: 0x07 -> 0x17
      keys::down, keys::down, keys::enter,    // puzzle background: 0x00 -> 0x02
      keys::left, keys::enter,                // puzzle frame: 0x70 -> 0x60
      keys::down, keys::enter,                // odd faces: 0x70 -> 0x71
      keys::right, keys::right, keys::enter,  // odd borders: 0x07 -> 0x27
      keys::left, keys::down, keys::enter,    // even faces: 0x70 -> 0x61
      keys::up, keys::enter,                  // even borders: 0x07 -> 0x06
  }));
  EXPECT_TRUE(setup::color_setup(h.ctx));
  // clang-format off
  const std::vector<store::Colors> expected{
      {ColorItem::bkgrd, 0x17},           {ColorItem::p_bkgrd, 0x02},
      {ColorItem::frame, 0x60},           {ColorItem::wattr_odd_tile, 0x71},
      {ColorItem::frattr_odd_tile, 0x27}, {ColorItem::wattr_even_tile, 0x61},
      {ColorItem::frattr_even_tile, 0x06},
  };
  // clang-format on
  EXPECT_EQ(colours(h.facts), expected);

  // No keys are left, so the puzzle stops at its first wait with everything drawn. The board must
  // equal the one saved before the dialogue, as the previews may not move tiles.
  EXPECT_THROW(puzzle::play_puzzle(h.ctx), console::ScriptExhausted);
  EXPECT_EQ(h.facts.all<store::Db>(), board_before);
  const console::Frame& screen = h.console.screen();
  EXPECT_EQ(screen.at(0, 0).attr, 0x17);   // corner legend
  EXPECT_EQ(screen.at(2, 40).attr, 0x17);  // bare screen
  EXPECT_EQ(screen.at(4, 40).attr, 0x60);  // puzzle frame
  EXPECT_EQ(screen.at(5, 40).attr, 0x02);  // puzzle margin
  for (int tile = 1; tile <= 15; ++tile) {
    const bool odd = tile % 2 == 1;
    const auto [row, col] = h.tile_corner(tile);
    ASSERT_GE(row, 0) << "tile " << tile << " is on the board";
    EXPECT_EQ(screen.at(row, col).attr, odd ? 0x27 : 0x06) << "tile " << tile;
    // One row down and three columns in from the corner lies inside the tile's border, so this
    // cell shows the face colour.
    EXPECT_EQ(screen.at(row + 1, col + 3).attr, odd ? 0x71 : 0x61) << "tile " << tile;
  }
}

TEST(ColorSetupDialogue, ABorderOfZeroRemovesThatFrame) {
  ColorSetup h;
  h.draw_puzzle();
  // Four Escs lead to the odd borders, seven ups take 0x07 down to 0x00, Enter accepts it, and two
  // Escs pass the even tiles.
  h.device.push_keys(
      script({repeated(keys::esc, 4), repeated(keys::up, 7), keys::enter, repeated(keys::esc, 2)}));
  setup::color_setup(h.ctx);
  // Index 4 is the odd border's place in the stored order, as in first_run_colours.
  EXPECT_EQ(colours(h.facts)[4], (store::Colors{ColorItem::frattr_odd_tile, 0}));

  EXPECT_THROW(puzzle::play_puzzle(h.ctx), console::ScriptExhausted);
  for (int tile = 1; tile <= 15; ++tile) {
    EXPECT_EQ(h.tile_framed_on_screen(tile), tile % 2 == 0) << "tile " << tile;
  }
}

// Which windows stand in front while the palette waits in each step, and what shows.
struct StepView {
  int step;
  std::string_view prompt;
  int prompt_row;
  int prompt_col;
  std::vector<int> front;  // back to front, just under the palette
  std::vector<int> tiles_shown;
};

void PrintTo(const StepView& v, std::ostream* os) { *os << "step " << v.step; }

class ColorSetupStep : public ::testing::TestWithParam<StepView> {};

// Esc is sent `step - 1` times, so the script runs out while the palette of the wanted step is
// open. Step 4, for instance, needs three.
TEST_P(ColorSetupStep, PreviewsOnTheRightWindows) {
  const StepView& v = GetParam();
  ColorSetup h;
  h.draw_puzzle();
  h.device.push_keys(repeated(keys::esc, v.step - 1));
  EXPECT_THROW(setup::color_setup(h.ctx), console::ScriptExhausted);

  const std::vector<int> stack = h.console.window_stack();
  // The stack must be longer than `front` by at least the palette; otherwise the slice below would
  // start before its first element.
  ASSERT_GT(stack.size(), v.front.size());
  EXPECT_TRUE(stack.back() < 1 || stack.back() > 127) << "palette on top";
  // Takes the windows directly beneath the palette. With a `front` of {32, 30} and a stack of
  // three, that is elements 0 and 1.
  const std::vector<int> under_palette(stack.end() - 1 - static_cast<long>(v.front.size()),
                                       stack.end() - 1);
  EXPECT_EQ(under_palette, v.front);

  const console::Frame& screen = h.console.screen();
  EXPECT_EQ(screen.text(v.prompt_row, v.prompt_col, static_cast<int>(v.prompt.size())), v.prompt);
  // The prompt replaces the last step's whole, and the first step's instructions are gone
  // (right of the puzzle, which the later steps show).
  const int prompt_end = v.prompt_col + static_cast<int>(v.prompt.size());
  EXPECT_EQ(screen.text(v.prompt_row, prompt_end), std::string(80 - prompt_end, ' '))
      << "left of the last prompt";
  // The row loop does not run for step 1, where the instructions are meant to be on the screen.
  for (int row = 4; row <= 8 && v.step > 1; ++row) {
    EXPECT_EQ(screen.text(row, 52), std::string(28, ' ')) << "instructions left on row " << row;
  }
  // Goes through all 15 tiles, so a tile that shows too early fails just as a missing one does.
  for (int tile = 1; tile <= 15; ++tile) {
    const bool shown =
        std::find(v.tiles_shown.begin(), v.tiles_shown.end(), tile) != v.tiles_shown.end();
    EXPECT_EQ(h.tile_framed_on_screen(tile), shown) << "tile " << tile;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Steps, ColorSetupStep,
    ::testing::Values(
        StepView{1, "Select color for screen background", 8, 35, {32}, {}},
        StepView{2, "Select color for puzzle background", 21, 33, {32, 30}, {}},
        StepView{3, "Select color for puzzle frame", 21, 33, {32, 30}, {}},
        StepView{4, "Select color for ODD-numbered tile FACES", 21, 33, {32, 30, 115}, {15}},
        StepView{5, "Select color for ODD-numbered tile BORDERS", 21, 33, {32, 30, 115}, {15}},
        StepView{6, "Select color for EVEN-numbered tile FACES", 21, 33, {32, 30, 115, 114},
                 {15, 14}},
        StepView{7, "Select color for EVEN-numbered tile BORDERS", 21, 33, {32, 30, 115, 114},
                 {15, 14}}));
// clang-format on

TEST(ColorSetupDialogue, FirstStepShowsTheInstructions) {
  // Reads 45 columns from column 35, which reaches the right edge of the 80-column screen, so the
  // blanks after the text are checked as well.
  ColorSetup h;
  h.draw_puzzle();
  EXPECT_THROW(setup::color_setup(h.ctx), console::ScriptExhausted);
  const console::Frame& screen = h.console.screen();
  EXPECT_EQ(screen.text(4, 35, 45), "Use arrow keys to move around the            ");
  EXPECT_EQ(screen.text(5, 35, 45), "color palette; 'Enter' selects the           ");
  EXPECT_EQ(screen.text(6, 35, 45), "currently highlighted colors.                ");
}

}  // namespace
