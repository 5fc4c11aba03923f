// The puzzle screen on first and later entries: legends, puzzle window, tiles and colours.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "common/window_numbers.h"
#include "puzzle/board.h"
#include "puzzle/puzzle_screen.h"

namespace {

using console::Cell;
using puzzle_testing::Layout;

// Works on the drawing functions directly, without play_puzzle or handle_key. A test enters, may
// move tiles, leaves and enters again, with the windows and facts in h carrying the board from one
// entry to the next.
class PuzzleScreen : public testing::Test {
 protected:
  void SetUp() override { puzzle_testing::open_background(h); }

  // The screen comes before the board, so that the tiles lie on top of the puzzle window.
  // show_board deals if there is no board yet and otherwise shows the one in the facts.
  void enter() {
    puzzle::draw_puzzle_screen(h.ctx);
    puzzle::show_board(h.ctx);
  }
  // What M does on leaving.
  void leave() {
    h.console.select_window(common::background_window);
    h.console.clear_window();
  }
  // Makes the move an arrow key stands for, but without handle_key, so no greeting can follow. A
  // failed ASSERT here ends this helper, not the test that called it.
  void arrow(keys::KeyKind kind) {
    const int blank = *puzzle::blank_cell(h.facts);
    const auto target = puzzle::target_cell(keys::Key{kind}, blank);
    ASSERT_TRUE(target);
    ASSERT_TRUE(puzzle::move_tile(h.ctx, blank, *target));
  }
  // Replaces the whole set of colours, so none from an earlier call remains. Nothing is redrawn
  // here: the new values show at the next enter().
  void store_colours(int bkgrd, int p_bkgrd, int frame, int odd_face, int odd_border, int even_face,
                     int even_border) {
    using store::ColorItem;
    const std::pair<ColorItem, int> items[] = {{ColorItem::bkgrd, bkgrd},
                                               {ColorItem::p_bkgrd, p_bkgrd},
                                               {ColorItem::frame, frame},
                                               {ColorItem::wattr_odd_tile, odd_face},
                                               {ColorItem::frattr_odd_tile, odd_border},
                                               {ColorItem::wattr_even_tile, even_face},
                                               {ColorItem::frattr_even_tile, even_border}};
    h.facts.remove_all_facts(store::FactKind::colors);
    for (const auto& [item, attr] : items) {
      h.facts.add_fact(store::Colors{item, static_cast<std::int16_t>(attr)});
    }
  }
  const console::Frame& screen() const { return h.console.screen(); }

  testing_support::Headless h;
};

TEST_F(PuzzleScreen, FirstEntryInDefaultColours) {
  // Marks in column 79, which the legends leave alone.
  h.console.write_field(0, 79, 1, "#");
  h.console.write_field(24, 79, 1, "#");
  enter();

  // The legends end at column 78 (8 + 58 + 13 = 79 characters), so the mark in column 79 shows
  // that drawing them does not clear the rest of the row.
  EXPECT_EQ(screen().text(0), "M = menu" + std::string(58, ' ') + "Arrows = move#");
  EXPECT_EQ(screen().text(24), "S = scramble" + std::string(48, ' ') + "X = expert scramble#");
  for (const int col : {0, 40, 78}) {
    EXPECT_EQ(screen().at(0, col).attr, 0x07);
    EXPECT_EQ(screen().at(24, col).attr, 0x07);
  }
  // The puzzle window: a black-on-grey frame round a black interior, rows 4-19, columns 28-51.
  EXPECT_EQ(screen().at(4, 28), (Cell{0xDA, 0x70}));
  EXPECT_EQ(screen().at(4, 40), (Cell{0xC4, 0x70}));
  EXPECT_EQ(screen().at(4, 51), (Cell{0xBF, 0x70}));
  EXPECT_EQ(screen().at(12, 28), (Cell{0xB3, 0x70}));
  EXPECT_EQ(screen().at(19, 28), (Cell{0xC0, 0x70}));
  EXPECT_EQ(screen().at(19, 51), (Cell{0xD9, 0x70}));
  // Tiles cover rows 6-17 and columns 30-49, which leaves a margin one character wide inside the
  // frame. The last place, row 16, column 47, is the empty cell 116.
  for (const auto& [row, col] :
       {std::pair{5, 29}, {5, 40}, {18, 50}, {12, 29}, {12, 50}, {16, 47}}) {
    EXPECT_EQ(screen().at(row, col), (Cell{' ', 0x00})) << row << ", " << col;
  }
  EXPECT_EQ(screen().at(3, 28), (Cell{' ', 0x07}));
  EXPECT_EQ(screen().at(20, 52), (Cell{' ', 0x07}));
  puzzle_testing::expect_layout_on_screen(screen(), puzzle_testing::start_layout);

  // Bottom to top. Tile windows are numbered 100 + tile and are dealt column by column: 102, 105,
  // 109 and 113 are the tiles 2, 5, 9 and 13 of the left column. The last one dealt, 112, ends up
  // current.
  EXPECT_EQ(h.console.window_stack(),
            (std::vector<int>{32, 30, 31, 102, 105, 109, 113, 101, 106, 110, 115, 103, 107, 111,
                              114, 104, 108, 112}));
  EXPECT_EQ(h.console.query_window().number, 112);
}

TEST_F(PuzzleScreen, LaterEntriesShowTheBoardAsLeftSilentlyInTheNewColours) {
  enter();
  arrow(keys::KeyKind::down);
  arrow(keys::KeyKind::right);
  const Layout left_as = puzzle_testing::layout_of(h.facts);
  leave();
  // Seven different values, so a colour used in the wrong place shows up in the checks below.
  store_colours(0x17, 0x20, 0x4E, 0x5F, 0x6A, 0x3B, 0x1C);
  h.device.clear_tones();

  enter();

  EXPECT_TRUE(h.device.tones().empty());
  EXPECT_EQ(puzzle_testing::layout_of(h.facts), left_as);
  puzzle_testing::expect_layout_on_screen(screen(), left_as);
  EXPECT_EQ(screen().at(0, 0), (Cell{'M', 0x17}));
  EXPECT_EQ(screen().at(24, 78), (Cell{'e', 0x17}));
  EXPECT_EQ(screen().at(2, 2), (Cell{' ', 0x17}));
  EXPECT_EQ(screen().at(4, 28), (Cell{0xDA, 0x4E}));
  EXPECT_EQ(screen().at(5, 29), (Cell{' ', 0x20}));
  EXPECT_EQ(screen().at(13, 41), (Cell{' ', 0x20}));  // cell 111, now empty
  // Odd and even go by the tile's number, not its cell: tile 2 in cell 101 takes the even colours,
  // and tile 1 in cell 102 the odd ones.
  EXPECT_EQ(screen().at(7, 32), (Cell{'2', 0x3B}));   // tile 2, even, in cell 101
  EXPECT_EQ(screen().at(7, 30).attr, 0x1C);
  EXPECT_EQ(screen().at(7, 37), (Cell{'1', 0x5F}));  // tile 1, odd, in cell 102
  EXPECT_EQ(screen().at(7, 35).attr, 0x6A);
  EXPECT_EQ(screen().at(13, 46), (Cell{'1', 0x5F}));  // tile 11, moved into cell 112
  EXPECT_EQ(screen().at(16, 47), (Cell{'2', 0x3B}));  // tile 12, moved into cell 116
}

TEST_F(PuzzleScreen, BorderColourZeroTakesTheFramesAway) {
  enter();
  leave();
  // Only the three border colours are zero. The puzzle background, 0x10, differs from the outer
  // background and from the faces, so it is recognisable where a frame is absent.
  store_colours(0x07, 0x10, 0, 0x70, 0, 0x70, 0);
  enter();

  // The puzzle window opens without a frame: one block of puzzle background.
  EXPECT_EQ(screen().at(4, 28), (Cell{' ', 0x10}));
  EXPECT_EQ(screen().at(19, 51), (Cell{' ', 0x10}));
  // The tiles keep their faces and lose their borders, which show the puzzle background.
  EXPECT_EQ(screen().at(7, 30), (Cell{' ', 0x10}));
  EXPECT_EQ(screen().at(6, 30), (Cell{' ', 0x10}));
  EXPECT_EQ(screen().at(7, 32), (Cell{'2', 0x70}));
  EXPECT_EQ(screen().at(7, 33), (Cell{' ', 0x70}));
}

TEST_F(PuzzleScreen, ManyEntriesKeepTheBoardAndTheWindowCountBounded) {
  enter();
  // A copy, since screen() refers to the live frame, which the next leave() changes.
  const console::Frame first_screen = screen();
  const auto first_stack = h.console.window_stack();
  for (int entry = 2; entry <= 50; ++entry) {
    leave();
    EXPECT_EQ(screen().at(12, 40), (Cell{' ', 0x07})) << "entry " << entry;
    enter();
    ASSERT_EQ(screen(), first_screen) << "entry " << entry;
    ASSERT_EQ(h.console.window_count(), static_cast<int>(first_stack.size())) << "entry " << entry;
  }
  // Every tile still moves cleanly, the first one dealt included (tile 2, last moved here).
  const keys::KeyKind path[] = {keys::KeyKind::down,  keys::KeyKind::down,  keys::KeyKind::down,
                                keys::KeyKind::right, keys::KeyKind::right, keys::KeyKind::right};
  for (const keys::KeyKind step : path) {
    arrow(step);
    puzzle_testing::expect_layout_on_screen(screen(), puzzle_testing::layout_of(h.facts));
    // A move must not damage its surroundings, so frame, margin and legend are looked at after
    // each step as well as the tiles.
    EXPECT_EQ(screen().at(4, 28), (Cell{0xDA, 0x70}));
    EXPECT_EQ(screen().at(5, 29), (Cell{' ', 0x00}));
    EXPECT_EQ(screen().at(0, 0), (Cell{'M', 0x07}));
  }
  EXPECT_EQ(puzzle::cell_of_label(h.facts, " 2")->cell, 102);
}

// The three legends that name a key, letter to letter; "Arrows = move" names none.
TEST(LegendKeys, CoverTheirTextAndNothingElse) {
  // An empty key means that the place belongs to no legend. The cases take the first and last
  // column of each legend, then the places just past them and the rows next to them.
  struct Case {
    int row;
    int col;
    std::optional<char> key;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0, 'M'},   {0, 7, 'M'},   {24, 0, 'S'},  {24, 11, 'S'}, {24, 60, 'X'}, {24, 78, 'X'},
      {0, 8, std::nullopt},   {24, 12, std::nullopt}, {24, 59, std::nullopt},
      {24, 79, std::nullopt}, {0, 66, std::nullopt},  {0, 78, std::nullopt},
      {1, 0, std::nullopt},   {23, 60, std::nullopt}, {12, 40, std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(puzzle::legend_key_at(c.row, c.col), c.key) << c.row << "," << c.col;
  }
}

}  // namespace
