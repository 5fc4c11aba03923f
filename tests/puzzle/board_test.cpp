// The board's tables, its reading from the facts, the move rule and the solved test.
#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "puzzle/board.h"

namespace {

using keys::Key;
using keys::KeyKind;
using puzzle_testing::Layout;

// The table runs down each column, while cell numbers run along each row. Entry k = 5 is column 1,
// row 1: cell 101 + 4 + 1 = 106, at screen row 9, column 35. The steps of 3 rows and 5 columns
// equal the size of a tile window, so neighbouring tiles touch without overlapping.
TEST(CellTable, ListsTheCellsColumnByColumnOnATightGrid) {
  const auto cells = puzzle::cell_positions();
  ASSERT_EQ(cells.size(), 16u);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const int column = static_cast<int>(k) / 4;
    const int row = static_cast<int>(k) % 4;
    EXPECT_EQ(cells[k],
              (puzzle::CellPosition{101 + 4 * row + column, 6 + 3 * row, 30 + 5 * column}))
        << "entry " << k + 1;
    EXPECT_EQ(puzzle::cell_position(cells[k].cell), cells[k]);
  }
}

// 100 and 117 lie just outside the range 101-116; 32767 is the largest number the 16-bit cell
// field of a fact can hold.
TEST(CellTable, FindsNothingForNumbersThatAreNotCells) {
  for (const int number : {0, 100, 117, -101, 32767}) {
    EXPECT_FALSE(puzzle::cell_position(number)) << number;
  }
}

// Label k belongs to entry k of the cell table, so the labels are listed in column order too.
// Entry 1 is cell 105, for example, which is index 4 of the layout and must receive tile 5.
// Reordering either table alone would deal a different board. With 15 labels for 16 cells, the
// last entry, cell 116, keeps its 0 and is the empty cell.
TEST(LabelTable, DealtIntoTheCellsInOrderGivesTheStartBoard) {
  const auto cells = puzzle::cell_positions();
  const auto labels = puzzle::tile_labels();
  ASSERT_EQ(labels.size(), 15u);
  Layout dealt{};
  for (std::size_t k = 0; k < labels.size(); ++k) {
    dealt[static_cast<std::size_t>(puzzle_testing::index_of(cells[k].cell))] = labels[k].tile;
    EXPECT_EQ(labels[k].label, puzzle_testing::label_of(labels[k].tile));
  }
  EXPECT_EQ(dealt, puzzle_testing::start_layout);
}

// Labels are two characters wide, with a leading blank below 10, and the match is exact: "1" and
// "01" are refused although both read as the number one.
TEST(LabelTable, LookupAcceptsExactlyTheFifteenLabels) {
  for (int tile = 1; tile <= 15; ++tile) {
    EXPECT_EQ(puzzle::tile_of_label(puzzle_testing::label_of(tile)), tile);
  }
  for (const char* text : {"1", "01", " 1 ", "16", " 0", "", "  ", "1 ", "15\n", "-1"}) {
    EXPECT_FALSE(puzzle::tile_of_label(text)) << '"' << text << '"';
  }
}

// `target` is the cell whose tile would slide into `blank`, or nullopt when the key moves nothing.
struct MoveRuleCase {
  int blank;
  KeyKind key;
  std::optional<int> target;
};

void PrintTo(const MoveRuleCase& c, std::ostream* os) {
  *os << "blank " << c.blank << ", key " << static_cast<int>(c.key);
}

class MoveRule : public testing::TestWithParam<MoveRuleCase> {};

// The arrow gives the direction the tile travels, so the target lies on the opposite side of the
// empty cell: up gives blank + 4, down blank - 4, left blank + 1 and right blank - 1. With 116
// empty, down moves the tile of 112. The edges need their own check, since cell numbers run on
// from row to row: left at 104 must give nothing, not 105.
TEST_P(MoveRule, SlidesTheNeighbourTheArrowPointsAway) {
  const auto& c = GetParam();
  EXPECT_EQ(puzzle::target_cell(Key{c.key}, c.blank), c.target);
}

// Every corner, one cell of every edge and an inner cell, with all four arrows.
INSTANTIATE_TEST_SUITE_P(
    ArrowsEverywhere, MoveRule,
    testing::Values(
        // Corners.
        MoveRuleCase{116, KeyKind::down, 112}, MoveRuleCase{116, KeyKind::right, 115},
        MoveRuleCase{116, KeyKind::up, std::nullopt},
        MoveRuleCase{116, KeyKind::left, std::nullopt}, MoveRuleCase{101, KeyKind::up, 105},
        MoveRuleCase{101, KeyKind::left, 102}, MoveRuleCase{101, KeyKind::down, std::nullopt},
        MoveRuleCase{101, KeyKind::right, std::nullopt}, MoveRuleCase{104, KeyKind::up, 108},
        MoveRuleCase{104, KeyKind::right, 103}, MoveRuleCase{104, KeyKind::down, std::nullopt},
        MoveRuleCase{104, KeyKind::left, std::nullopt}, MoveRuleCase{113, KeyKind::down, 109},
        MoveRuleCase{113, KeyKind::left, 114}, MoveRuleCase{113, KeyKind::up, std::nullopt},
        MoveRuleCase{113, KeyKind::right, std::nullopt},
        // Edges.
        MoveRuleCase{102, KeyKind::up, 106}, MoveRuleCase{102, KeyKind::down, std::nullopt},
        MoveRuleCase{102, KeyKind::left, 103}, MoveRuleCase{102, KeyKind::right, 101},
        MoveRuleCase{115, KeyKind::down, 111}, MoveRuleCase{115, KeyKind::up, std::nullopt},
        MoveRuleCase{109, KeyKind::right, std::nullopt}, MoveRuleCase{109, KeyKind::left, 110},
        MoveRuleCase{108, KeyKind::left, std::nullopt}, MoveRuleCase{108, KeyKind::right, 107},
        MoveRuleCase{112, KeyKind::up, 116}, MoveRuleCase{112, KeyKind::left, std::nullopt},
        // Inner cells: every arrow has a target.
        MoveRuleCase{106, KeyKind::up, 110}, MoveRuleCase{106, KeyKind::down, 102},
        MoveRuleCase{106, KeyKind::left, 107}, MoveRuleCase{106, KeyKind::right, 105},
        MoveRuleCase{111, KeyKind::up, 115}, MoveRuleCase{111, KeyKind::down, 107},
        MoveRuleCase{111, KeyKind::left, 112}, MoveRuleCase{111, KeyKind::right, 110},
        // Keys that are not arrows, and numbers that are not cells.
        MoveRuleCase{106, KeyKind::ctrlleft, std::nullopt},
        MoveRuleCase{106, KeyKind::cr, std::nullopt},
        MoveRuleCase{106, KeyKind::char_, std::nullopt},
        MoveRuleCase{106, KeyKind::pgup, std::nullopt}, MoveRuleCase{0, KeyKind::up, std::nullopt},
        MoveRuleCase{117, KeyKind::down, std::nullopt}));

// Each cell's tile window covers 3 rows and 5 columns; the frame of the puzzle window and
// everything outside the board is no cell.
TEST(CellUnder, FindsTheCellWhoseTileCoversTheScreenPosition) {
  struct Case {
    int row;
    int col;
    std::optional<int> cell;
  };
  // Cell 101 covers rows 6-8 and columns 30-34, so 8,34 is its last position and 6,35 already
  // belongs to 102. The positions 5,30 and 6,29 and then 18,49 and 17,50 are one step outside the
  // board at its top-left and bottom-right corners.
  const Case cases[] = {
      {6, 30, 101},           {8, 34, 101},          {6, 35, 102},           {9, 30, 105},
      {7, 44, 103},           {17, 49, 116},         {15, 45, 116},          {14, 31, 109},
      {12, 40, 111},          {5, 30, std::nullopt}, {6, 29, std::nullopt},  {18, 49, std::nullopt},
      {17, 50, std::nullopt}, {0, 0, std::nullopt},  {24, 79, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(puzzle::cell_under(c.row, c.col), c.cell) << c.row << "," << c.col;
  }
}

// Which tiles a press slides, nearest the empty cell first.
TEST(SlideCells, RunFromTheEmptyCellToThePressedOne) {
  // The order matters as well as the set: each tile needs the cell before it to be free. With 116
  // empty and 113 pressed, 115 moves into 116, then 114 into 115, then 113 into 114. An empty list
  // means that the press slides nothing.
  struct Case {
    int blank;
    int pressed;
    std::vector<int> cells;
  };
  const Case cases[] = {
      {116, 113, {115, 114, 113}},  // along the bottom row
      {116, 104, {112, 108, 104}},  // up the right column
      {116, 112, {112}},
      {116, 115, {115}},
      {101, 104, {102, 103, 104}},
      {101, 113, {105, 109, 113}},
      {106, 105, {105}},  // both ways from an inner cell
      {106, 108, {107, 108}},
      {106, 102, {102}},
      {106, 114, {110, 114}},
      {116, 116, {}},  // the empty cell itself
      {116, 111, {}},  // neither its row nor its column
      {106, 101, {}},
      {104, 113, {}},
      {116, 0, {}},  // not cells
      {0, 113, {}},
      {116, 117, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(puzzle::slide_cells(c.blank, c.pressed), c.cells)
        << "blank " << c.blank << ", pressed " << c.pressed;
  }
}

// Holds boards as facts alone, without a console, as the lookups need only the store. GoogleTest
// builds a new fixture for each test, so each one starts with an empty store.
class BoardFacts : public testing::Test {
 protected:
  // Adds to whatever the store already holds; a test that lays out several boards must reset
  // `facts` between them. The window numbers are only stored here, and no window is opened.
  void add_layout(const Layout& layout) {
    for (int i = 0; i < 16; ++i) {
      const int tile = layout[static_cast<std::size_t>(i)];
      const auto cell = static_cast<std::int16_t>(puzzle_testing::cell_at(i));
      if (tile == 0) {
        facts.add_fact(store::Blank{cell});
      } else {
        facts.add_fact(
            store::Db{cell, puzzle_testing::label_of(tile), static_cast<std::int16_t>(100 + tile)});
      }
    }
  }
  store::FactStore facts;
};

// An empty store must not count as solved, which a check that merely looked for misplaced tiles
// would report.
TEST_F(BoardFacts, WithoutABoardEveryLookupFails) {
  EXPECT_FALSE(puzzle::board_exists(facts));
  EXPECT_FALSE(puzzle::blank_cell(facts));
  EXPECT_FALSE(puzzle::tile_in_cell(facts, 101));
  EXPECT_FALSE(puzzle::cell_of_label(facts, " 1"));
  EXPECT_FALSE(puzzle::is_solved(facts));
}

TEST_F(BoardFacts, LookupsReadTheTilesAndTheEmptyCell) {
  add_layout(puzzle_testing::start_layout);
  EXPECT_TRUE(puzzle::board_exists(facts));
  EXPECT_EQ(puzzle::blank_cell(facts), 116);
  // The start board has tile 2 in cell 101, and a tile's window is 100 + its number, hence 102. In
  // the same way cell 114 holds tile 15 with window 115, and tile 14 is found in cell 115 with
  // window 114.
  EXPECT_EQ(puzzle::tile_in_cell(facts, 101), (puzzle::TileInCell{" 2", 102}));
  EXPECT_EQ(puzzle::tile_in_cell(facts, 114), (puzzle::TileInCell{"15", 115}));
  EXPECT_FALSE(puzzle::tile_in_cell(facts, 116));
  EXPECT_FALSE(puzzle::tile_in_cell(facts, 117));
  EXPECT_EQ(puzzle::cell_of_label(facts, "14"), (puzzle::TilePlace{115, 114}));
  EXPECT_FALSE(puzzle::cell_of_label(facts, "14 "));
  EXPECT_FALSE(puzzle::cell_of_label(facts, "16"));
}

// Each tile stays in its home cell while the order of adding the facts is shuffled, so the solved
// test may not depend on the order in which the store returns them. The fixed seed makes a failing
// round repeatable.
TEST_F(BoardFacts, SolvedWhateverTheStoredOrderOfTheTiles) {
  std::vector<int> order(16);
  for (int i = 0; i < 16; ++i) order[static_cast<std::size_t>(i)] = i;
  std::mt19937 shuffle_source{7};
  for (int round = 0; round < 20; ++round) {
    std::shuffle(order.begin(), order.end(), shuffle_source);
    // Without this reset the rounds would pile up several boards in one store.
    facts = {};
    for (const int i : order) {
      const auto cell = static_cast<std::int16_t>(puzzle_testing::cell_at(i));
      if (i == 15) {
        facts.add_fact(store::Blank{cell});
      } else {
        // Index i is cell 101 + i and holds tile i + 1, so its window, 100 + tile, is 101 + i.
        facts.add_fact(
            store::Db{cell, puzzle_testing::label_of(i + 1), static_cast<std::int16_t>(101 + i)});
      }
    }
    EXPECT_TRUE(puzzle::is_solved(facts)) << "round " << round;
  }
}

TEST_F(BoardFacts, NotSolvedWhenAnyTileIsAway) {
  const Layout start = puzzle_testing::start_layout;
  Layout last_two_swapped = puzzle_testing::solved_layout;
  std::swap(last_two_swapped[13], last_two_swapped[14]);
  Layout empty_in_115 = puzzle_testing::solved_layout;
  // This puts tile 15 in 116 and the empty cell in 115, one move from solved. The tiles still read
  // 1 to 15 in order, so only their exact cells tell this board from the solved one.
  std::swap(empty_in_115[14], empty_in_115[15]);
  for (const Layout& layout : {start, last_two_swapped, empty_in_115}) {
    facts = {};
    add_layout(layout);
    EXPECT_FALSE(puzzle::is_solved(facts));
  }
}

}  // namespace
