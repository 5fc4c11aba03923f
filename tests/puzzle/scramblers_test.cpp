// The two scrambles with scripted random draws.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "puzzle/board.h"
#include "puzzle/puzzle_screen.h"
#include "puzzle/scramblers.h"

namespace {

using console::Tone;
using keys::KeyKind;
using puzzle_testing::Layout;

// Checks how one random draw becomes a cell or a direction, then what one scramble step does to
// facts, screen and sound. The step tests put a board on screen with deal or lay_out, hand over
// the draws through script, run the step and compare the result with a layout built by hand. A
// layout holds one tile number per cell, index 0 for cell 101 up to index 15 for cell 116, with 0
// for the empty cell. A constrained step uses one draw for its direction; an expert step uses two
// for cells x and y, then two for pitches.
const std::vector<Tone> click{{4, 880}, {4, 660}};

TEST(RandomCell, MapsTheDrawToACellThroughRoundingAndModFifteen) {
  struct Case {
    double r;
    int cell;
  };
  // The cell is 101 plus round(100 r) modulo 15. For r = 0.375, 37.5 rounds up to 38, the
  // remainder is 8 and the cell is 109. At r = 0.15 the remainder is back at 0, so 101 comes round
  // again.
  const Case cases[] = {
      {0.0, 101},   {0.004, 101},  // 0.4 rounds down
      {0.125, 114},                // 12.5 rounds up to 13
      {0.14, 115},  {0.15, 101},   {0.16, 102},
      {0.375, 109}, {0.9949, 110},  // 99.49 rounds down to 99
      {0.996, 111},                 // 99.6 rounds up to 100
  };
  for (const Case& c : cases) {
    common::ScriptedRandom random{{c.r}};
    EXPECT_EQ(puzzle::random_cell(random), c.cell) << "r = " << c.r;
  }
}

// A remainder modulo 15 runs from 0 to 14, so the result stays within 101 to 115 and cell 116
// cannot come up. The fixed seed repeats the same draws on each run.
TEST(RandomCell, NeverDrawsTheLastCell) {
  std::mt19937_64 source{5};
  std::uniform_real_distribution<double> uniform{0.0, 1.0};
  for (int i = 0; i < 10000; ++i) {
    common::ScriptedRandom random{{uniform(source)}};
    const int cell = puzzle::random_cell(random);
    ASSERT_GE(cell, 101);
    ASSERT_LE(cell, 115);
  }
}

TEST(RandomDirection, MapsTheDrawToUpLeftDownRight) {
  struct Case {
    double r;
    KeyKind direction;
  };
  // The draw times ten is rounded and taken modulo 4: 0 is up, 1 left, 2 down, 3 right. For r =
  // 0.9 that is 9 modulo 4 = 1, so left.
  const Case cases[] = {
      {0.0, KeyKind::up},     {0.04, KeyKind::up},    {0.125, KeyKind::left},  // 1.25 rounds down
      {0.25, KeyKind::right},                                                  // 2.5 rounds up to 3
      {0.375, KeyKind::up},  // 3.75 rounds up to 4
      {0.5, KeyKind::left},   {0.6, KeyKind::down},   {0.7, KeyKind::right},
      {0.75, KeyKind::up},                             // 7.5 rounds up to 8
      {0.9, KeyKind::left},   {0.999, KeyKind::down},  // 9.99 rounds up to 10
  };
  for (const Case& c : cases) {
    common::ScriptedRandom random{{c.r}};
    EXPECT_EQ(puzzle::random_direction(random).kind, c.direction) << "r = " << c.r;
  }
}

// A board on screen as play sees it.
void deal(testing_support::Headless& h) {
  puzzle_testing::open_background(h);
  puzzle::draw_puzzle_screen(h.ctx);
  puzzle::show_board(h.ctx);
  // Dealing clicks for each tile, so the tones are dropped here and a test sees only those of its
  // own step.
  h.device.clear_tones();
}

// Like deal, but with a layout of the test's choosing in place of the start board.
void lay_out(testing_support::Headless& h, const Layout& layout) {
  puzzle_testing::open_background(h);
  puzzle::draw_puzzle_screen(h.ctx);
  puzzle_testing::lay_out(h, layout);
}

void script(testing_support::Headless& h, std::vector<double> draws) {
  // The whole source is replaced, so leftover draws are gone and draws() counts from zero again.
  h.random = common::ScriptedRandom{std::move(draws)};
}

TEST(Scramble, ConstrainedStepFromTheCornerMovesOnlyForDownAndRight) {
  struct Case {
    double r;
    const char* direction;
    int moved_from;  // 0: nothing moves
  };
  // A direction is the way the tile travels. With the bottom right cell 116 empty, down brings in
  // the tile above it from 112 and right the one beside it from 115, while up and left would need
  // a tile from outside the board.
  const Case cases[] = {
      {0.0, "up", 0}, {0.125, "left", 0}, {0.6, "down", 112}, {0.7, "right", 115}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction);
    testing_support::Headless h;
    deal(h);
    script(h, {c.r});
    puzzle::scramble(h.ctx, puzzle::ScrambleMode::constrained);

    Layout expected = puzzle_testing::start_layout;
    if (c.moved_from != 0) {
      // Index 15 is cell 116, so the swap puts the tile there and leaves the 0 where it came from.
      std::swap(expected[15],
                expected[static_cast<std::size_t>(puzzle_testing::index_of(c.moved_from))]);
      // A click before the move and the move's own.
      EXPECT_EQ(h.device.tones(), (std::vector<Tone>{click[0], click[1], click[0], click[1]}));
    } else {
      EXPECT_TRUE(h.device.tones().empty());
    }
    EXPECT_EQ(puzzle_testing::layout_of(h.facts), expected);
    puzzle_testing::expect_layout_on_screen(h.console.screen(), expected);
  }
}

TEST(Scramble, ConstrainedStepsNeverChangeSolvability) {
  testing_support::Headless h;
  deal(h);
  std::mt19937_64 source{11};
  std::uniform_real_distribution<double> uniform{0.0, 1.0};
  std::vector<double> draws(5000);
  for (double& draw : draws) draw = uniform(source);
  // One draw per step: 5000 draws last for exactly 5000 steps.
  script(h, draws);
  int moves = 0;
  for (int step = 0; step < 5000; ++step) {
    const Layout before = puzzle_testing::layout_of(h.facts);
    puzzle::scramble(h.ctx, puzzle::ScrambleMode::constrained);
    const Layout after = puzzle_testing::layout_of(h.facts);
    moves += before != after;
    // A slide swaps one tile with the empty cell and shifts that cell by one place. Both changes
    // flip the parity, so together they leave it as it was.
    ASSERT_EQ(puzzle_testing::solvability_parity(after), 0) << "step " << step;
  }
  // Steps against an edge change nothing, so without this floor the parity check could pass on a
  // board that hardly moved.
  EXPECT_GT(moves, 1000);
  puzzle_testing::expect_board_invariants(h.facts);
  puzzle_testing::expect_layout_on_screen(h.console.screen(), puzzle_testing::layout_of(h.facts));
}

TEST(Scramble, ConstrainedStepsKeepAnUnsolvableBoardUnsolvable) {
  Layout unsolvable = puzzle_testing::solved_layout;
  // Indices 13 and 14 are cells 114 and 115. Exchanging two tiles while the empty cell stays put
  // flips the parity.
  std::swap(unsolvable[13], unsolvable[14]);
  ASSERT_EQ(puzzle_testing::solvability_parity(unsolvable), 1);
  testing_support::Headless h;
  lay_out(h, unsolvable);
  std::mt19937_64 source{12};
  std::uniform_real_distribution<double> uniform{0.0, 1.0};
  for (int step = 0; step < 2000; ++step) {
    script(h, {uniform(source)});
    puzzle::scramble(h.ctx, puzzle::ScrambleMode::constrained);
    ASSERT_EQ(puzzle_testing::solvability_parity(puzzle_testing::layout_of(h.facts)), 1) << step;
  }
}

TEST(Scramble, ExpertStepFromTheSolvedBoardCanMakeItUnsolvable) {
  testing_support::Headless h;
  lay_out(h, puzzle_testing::solved_layout);
  // x = 115, y = 112, then the chirp's two pitches.
  script(h, {0.14, 0.11, 0.5, 0.25});
  puzzle::scramble(h.ctx, puzzle::ScrambleMode::expert);

  Layout expected = puzzle_testing::solved_layout;
  // Tile 15 jumps from 115 into the empty 116, then tile 12 from 112 into the freed 115, which
  // leaves 112 empty.
  expected[14] = 12;
  expected[15] = 15;
  expected[11] = 0;
  EXPECT_EQ(puzzle_testing::layout_of(h.facts), expected);
  EXPECT_EQ(puzzle::blank_cell(h.facts), 112);
  puzzle_testing::expect_layout_on_screen(h.console.screen(), expected);
  EXPECT_EQ(h.device.tones(),
            (std::vector<Tone>{click[0], click[1], {4, 500}, {4, 250}, click[0], click[1]}));
  // The two jumps are an even number of swaps, yet the empty cell went up a single row, from 116
  // to 112. That mismatch is what no sequence of slides can undo.
  EXPECT_EQ(puzzle_testing::solvability_parity(expected), 1);
}

TEST(Scramble, ExpertStepWithNothingToMoveIsSilent) {
  struct Case {
    const char* what;
    std::vector<double> draws;
  };
  // After one move down the empty cell is 112 (r = 0.11 draws it).
  const Case cases[] = {
      {"x is y", {0.05, 0.2}},  // 5 and 20 both give cell 106
      {"x is the empty cell", {0.11, 0.02}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::Headless h;
    deal(h);
    // Draws cannot hit cell 116, so the empty cell is first brought to 112, where the second case
    // can draw it.
    ASSERT_TRUE(puzzle::move_tile(h.ctx, 116, 112));
    h.device.clear_tones();
    const store::FactStore facts_before = h.facts;
    const console::Frame screen_before = h.console.screen();
    script(h, c.draws);
    puzzle::scramble(h.ctx, puzzle::ScrambleMode::expert);
    EXPECT_EQ(h.facts, facts_before);
    EXPECT_EQ(h.console.screen(), screen_before);
    EXPECT_TRUE(h.device.tones().empty());
    // Both cells are drawn before the step gives up, and the two pitches are not drawn at all.
    EXPECT_EQ(h.random.draws(), 2u);
  }
}

TEST(Scramble, ExpertStepWhoseSecondCellIsTheEmptyOneEndsWhereItBegan) {
  testing_support::Headless h;
  deal(h);
  ASSERT_TRUE(puzzle::move_tile(h.ctx, 116, 112));  // empty cell now 112
  const Layout before = puzzle_testing::layout_of(h.facts);
  h.device.clear_tones();
  // x = 101 jumps into 112, then y = 112 jumps back into 101.
  script(h, {0.0, 0.11, 0.9, 0.9});
  // Cell 112 is empty when y is drawn, but the first jump fills it with the tile from 101, so the
  // second jump carries that same tile home.
  puzzle::scramble(h.ctx, puzzle::ScrambleMode::expert);
  EXPECT_EQ(puzzle_testing::layout_of(h.facts), before);
  puzzle_testing::expect_layout_on_screen(h.console.screen(), before);
  EXPECT_EQ(h.device.tones(),
            (std::vector<Tone>{click[0], click[1], {4, 900}, {4, 900}, click[0], click[1]}));
}

TEST(Scramble, ExpertStepReachesTheEmptyCellFromAnyDistance) {
  testing_support::Headless h;
  deal(h);
  // x = 101 jumps straight into 116; y = 109 then jumps into 101.
  script(h, {0.0, 0.08, 0.0, 0.0});
  puzzle::scramble(h.ctx, puzzle::ScrambleMode::expert);
  Layout expected = puzzle_testing::start_layout;
  // Tile 2 goes from 101 to 116 and tile 9 from 109 to 101, so the empty cell ends at 109, index
  // 8. Neither jump is between neighbours.
  expected[15] = 2;
  expected[0] = 9;
  expected[8] = 0;
  EXPECT_EQ(puzzle_testing::layout_of(h.facts), expected);
  puzzle_testing::expect_layout_on_screen(h.console.screen(), expected);
  // The chirp's pitches of 0 are silent: only the two clicks sound.
  EXPECT_EQ(h.device.tones(), (std::vector<Tone>{click[0], click[1], click[0], click[1]}));
}

}  // namespace
