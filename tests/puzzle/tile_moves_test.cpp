// Dealing the start board and moving tiles: windows, screen, clicks and facts together.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "console/device.h"
#include "console/headless_device.h"
#include "puzzle/board.h"
#include "puzzle/puzzle_screen.h"

namespace {

using console::Tone;
using puzzle_testing::Layout;

// Follows the tiles from the deal through single moves to long random play, checking that windows,
// screen, tones and facts agree. The dealing tests build the start board on a plain background,
// one of them through a device that records what is visible at each tone. The move tests share a
// fixture that opens the puzzle window, deals and then clears the tones, so the tones a test reads
// come from its own moves. A tile keeps its window, numbered 100 plus the tile, wherever it goes;
// the cell number in its fact is what changes.
const std::vector<Tone> click{{4, 880}, {4, 660}};

// Builds the tones expected from n clicks in a row, two per click, and an empty list for n = 0.
std::vector<Tone> clicks(int n) {
  std::vector<Tone> tones;
  for (int i = 0; i < n; ++i) tones.insert(tones.end(), click.begin(), click.end());
  return tones;
}

// Notes, at every tone, which tiles the screen showed at that moment.
class DealWatcher final : public console::Device {
 public:
  // Only the latest frame is kept, so a tone is judged by what was last presented, not by anything
  // drawn since.
  void present(const console::Frame& frame) override { frame_ = frame; }
  // Dealing needs no key, so a read here throws instead of waiting.
  console::KeyEvent read_key() override { throw console::ScriptExhausted(); }
  bool key_waiting() override { return false; }
  void play_tone(std::uint16_t, int) override {
    std::vector<int> shown;
    for (const auto& cell : puzzle::cell_positions()) {
      // A tile counts as shown when the left border of its middle row is there in grey on black.
      // Cell 112 has its top left corner at row 12, column 45, so the place to look is row 13,
      // column 45.
      if (frame_.at(cell.row + 1, cell.col) == console::Cell{0xB3, 0x07}) {
        shown.push_back(cell.cell);
      }
    }
    shown_at_tone.push_back(shown);
  }
  std::vector<std::vector<int>> shown_at_tone;

 private:
  console::Frame frame_{};
};

TEST(Dealing, OpensTheTilesColumnByColumnEachWithAClick) {
  DealWatcher watcher;
  console::Console console{watcher};
  store::FactStore facts;
  common::ScriptedRandom random{{0.0}};
  context::Context ctx{console, facts, random};
  // The window covers all 25 rows and 80 columns and stays at the bottom of the stack, under the
  // tiles.
  console.open_window(32, {0x07, 0}, "", {0, 0, 25, 80});

  puzzle::build_start_board(ctx);

  // These are window numbers, not cells. The left column holds tiles 2, 5, 9 and 13, the next one
  // 1, 6, 10 and 15, and the last only three, because cell 116 stays empty.
  EXPECT_EQ(console.window_stack(), (std::vector<int>{32, 102, 105, 109, 113, 101, 106, 110, 115,
                                                      103, 107, 111, 114, 104, 108, 112}));
  // Each click sounds once its own tile shows, and before the next one is opened.
  ASSERT_EQ(watcher.shown_at_tone.size(), 30u);
  // The watcher walks this same table, so its list of shown cells can be compared directly with
  // the first entries here.
  const auto cells = puzzle::cell_positions();
  for (std::size_t k = 0; k < 15; ++k) {
    std::vector<int> expected;
    for (std::size_t j = 0; j <= k; ++j) expected.push_back(cells[j].cell);
    // A click is two tones, so the click of tile k starts at index 2k. For k = 1 the list must
    // hold exactly the first two cells: one fewer means the sound came too early, one more that
    // the next tile did.
    EXPECT_EQ(watcher.shown_at_tone[2 * k], expected) << "click " << k + 1;
  }
}

TEST(Dealing, StoresTheStartBoardInDealingOrderAndLeavesTheLastCellEmpty) {
  testing_support::Headless h;
  puzzle_testing::open_background(h);
  puzzle::build_start_board(h.ctx);

  EXPECT_EQ(h.device.tones(), clicks(15));
  const auto dbs = h.facts.all<store::Db>();
  ASSERT_EQ(dbs.size(), 15u);
  for (std::size_t k = 0; k < dbs.size(); ++k) {
    // Positions and labels are both in dealing order, so the same index pairs them. The first fact
    // is cell 101 with tile 2 and window 102.
    const auto& expected_cell = puzzle::cell_positions()[k];
    const auto& expected_tile = puzzle::tile_labels()[k];
    EXPECT_EQ(dbs[k], (store::Db{static_cast<std::int16_t>(expected_cell.cell),
                                 std::string{expected_tile.label},
                                 static_cast<std::int16_t>(100 + expected_tile.tile)}));
  }
  EXPECT_EQ(h.facts.all<store::Blank>(), (std::vector<store::Blank>{{116}}));
  EXPECT_FALSE(puzzle::is_solved(h.facts));
}

TEST(Dealing, DrawsEachTileAsAFramedFaceWithItsLabel) {
  testing_support::Headless h;
  puzzle_testing::open_background(h);
  puzzle::build_start_board(h.ctx);
  const auto& screen = h.console.screen();

  puzzle_testing::expect_layout_on_screen(screen, puzzle_testing::start_layout);
  // Tile 12 in cell 112 (rows 12-14, columns 45-49): grey-on-black border, black-on-grey face.
  EXPECT_EQ(screen.at(12, 45), (console::Cell{0xDA, 0x07}));
  EXPECT_EQ(screen.at(12, 46), (console::Cell{0xC4, 0x07}));
  EXPECT_EQ(screen.at(12, 49), (console::Cell{0xBF, 0x07}));
  EXPECT_EQ(screen.at(14, 45), (console::Cell{0xC0, 0x07}));
  EXPECT_EQ(screen.at(14, 49), (console::Cell{0xD9, 0x07}));
  EXPECT_EQ(screen.at(13, 45), (console::Cell{0xB3, 0x07}));
  EXPECT_EQ(screen.at(13, 46), (console::Cell{'1', 0x70}));
  EXPECT_EQ(screen.at(13, 47), (console::Cell{'2', 0x70}));
  EXPECT_EQ(screen.at(13, 48), (console::Cell{' ', 0x70}));
  EXPECT_EQ(screen.at(13, 49), (console::Cell{0xB3, 0x07}));
}

TEST(Dealing, TakesTheOddAndEvenTileColoursFromTheStore) {
  testing_support::Headless h;
  // The colours go into the store before the board is built, because the tiles are drawn with them
  // during the deal. Four different values would reveal a mix-up of odd and even or of border and
  // face.
  h.facts.add_fact(store::Colors{store::ColorItem::wattr_odd_tile, 0x1E});
  h.facts.add_fact(store::Colors{store::ColorItem::frattr_odd_tile, 0x1C});
  h.facts.add_fact(store::Colors{store::ColorItem::wattr_even_tile, 0x4F});
  h.facts.add_fact(store::Colors{store::ColorItem::frattr_even_tile, 0x4A});
  puzzle_testing::open_background(h);
  puzzle::build_start_board(h.ctx);
  const auto& screen = h.console.screen();

  // Column 30 is the border and 31 to 33 the face, so a single digit stands in the middle.
  EXPECT_EQ(screen.at(7, 32), (console::Cell{'2', 0x4F}));  // tile 2 in cell 101
  EXPECT_EQ(screen.at(7, 30).attr, 0x4A);
  EXPECT_EQ(screen.at(7, 37), (console::Cell{'1', 0x1E}));  // tile 1 in cell 102
  EXPECT_EQ(screen.at(7, 35).attr, 0x1C);
}

// A dealt board in the puzzle window, as play sees it.
class Moves : public testing::Test {
 protected:
  void SetUp() override {
    puzzle_testing::open_background(h);
    puzzle::draw_puzzle_screen(h.ctx);
    puzzle::show_board(h.ctx);
    h.device.clear_tones();
  }

  // Takes copies made before a call and compares them with the state after it. The tones need no
  // copy, since SetUp left none.
  void expect_nothing_changed(const store::FactStore& facts_before,
                              const console::Frame& screen_before,
                              const std::vector<int>& stack_before) {
    EXPECT_EQ(h.facts, facts_before);
    EXPECT_EQ(h.console.screen(), screen_before);
    EXPECT_EQ(h.console.window_stack(), stack_before);
    EXPECT_TRUE(h.device.tones().empty());
  }

  testing_support::Headless h;
};

TEST_F(Moves, RefusedMovesChangeNothing) {
  struct Case {
    const char* what;
    int blank;
    int from;
    bool succeeds;
  };
  // A source of 0 returns true although nothing moves; the other rows return false. As no row
  // changes the board, one deal serves them all.
  const Case cases[] = {
      {"from 0 is no move", 116, 0, true},
      {"from the empty cell", 116, 116, false},
      {"from a number that is not a cell", 116, 117, false},
      {"into a cell that holds a tile", 115, 111, false},
      {"into a number that is not a cell", 0, 112, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const store::FactStore facts_before = h.facts;
    const console::Frame screen_before = h.console.screen();
    const auto stack_before = h.console.window_stack();
    EXPECT_EQ(puzzle::move_tile(h.ctx, c.blank, c.from), c.succeeds);
    expect_nothing_changed(facts_before, screen_before, stack_before);
  }
}

TEST_F(Moves, ANeighbourSlidesInWithAClickAndTheFactsFollow) {
  ASSERT_TRUE(puzzle::move_tile(h.ctx, 116, 112));

  EXPECT_EQ(h.device.tones(), click);
  Layout expected = puzzle_testing::start_layout;
  std::swap(expected[11], expected[15]);
  EXPECT_EQ(puzzle_testing::layout_of(h.facts), expected);
  // Tile 12 was dealt last, so its fact is at the back. Label and window stay, and only the cell
  // goes from 112 to 116.
  EXPECT_EQ(h.facts.all<store::Db>().back(), (store::Db{116, "12", 112}));
  EXPECT_EQ(h.facts.all<store::Blank>(), (std::vector<store::Blank>{{112}}));
  puzzle_testing::expect_layout_on_screen(h.console.screen(), expected);
  EXPECT_EQ(h.console.screen().at(13, 46).attr,
            0x00);  // the freed cell shows the puzzle background
  // The window of the moved tile is the current one afterwards.
  EXPECT_EQ(h.console.query_window().number, 112);
  // That is 15 tiles and three other windows. A move that left a second window behind for its tile
  // would raise the count.
  EXPECT_EQ(h.console.window_count(), 18);
}

TEST_F(Moves, ATileFarAwayJumpsStraightIntoTheEmptyCell) {
  // Cells 101 and 116 are opposite corners: move_tile does not require neighbours, so a caller
  // that wants plain slides takes the source from target_cell.
  ASSERT_TRUE(puzzle::move_tile(h.ctx, 116, 101));

  EXPECT_EQ(h.device.tones(), click);
  Layout expected = puzzle_testing::start_layout;
  std::swap(expected[0], expected[15]);
  EXPECT_EQ(puzzle_testing::layout_of(h.facts), expected);
  puzzle_testing::expect_layout_on_screen(h.console.screen(), expected);
}

TEST_F(Moves, LongRandomSequencesKeepTheBoardWholeOnScreenAndInTheFacts) {
  std::mt19937 source{2024};
  const keys::KeyKind arrows[] = {keys::KeyKind::up, keys::KeyKind::down, keys::KeyKind::left,
                                  keys::KeyKind::right};
  for (int step = 1; step <= 3000; ++step) {
    // Looked up afresh at each step, because the last move may have shifted the empty cell.
    const int blank = *puzzle::blank_cell(h.facts);
    if (step % 7 == 0) {
      // Now and then a jump from anywhere, as the expert scramble makes them.
      const int from = puzzle_testing::cell_at(static_cast<int>(source() % 16));
      // One index in 16 is the empty cell itself, and that move must be refused.
      EXPECT_EQ(puzzle::move_tile(h.ctx, blank, from), from != blank);
    } else if (const auto target = puzzle::target_cell(keys::Key{arrows[source() % 4]}, blank)) {
      ASSERT_TRUE(puzzle::move_tile(h.ctx, blank, *target));
    }
    // A fatal failure inside a helper ends only the helper, so this wrapper is needed to stop the
    // loop at the first bad step.
    ASSERT_NO_FATAL_FAILURE(puzzle_testing::expect_board_invariants(h.facts)) << "step " << step;
    if (step % 100 == 0) {
      SCOPED_TRACE(step);
      // The facts are checked at each step, the full screen and the window count only at every
      // hundredth.
      puzzle_testing::expect_layout_on_screen(h.console.screen(),
                                              puzzle_testing::layout_of(h.facts));
      ASSERT_EQ(h.console.window_count(), 18);
    }
  }
}

}  // namespace
