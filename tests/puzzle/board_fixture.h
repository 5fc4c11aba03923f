#pragma once

#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/frame.h"
#include "puzzle/board.h"
#include "support/headless.h"

namespace puzzle_testing {

// The tile in each cell 101..116 in reading order; 0 is the empty cell.
using Layout = std::array<int, 16>;

inline constexpr Layout solved_layout{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
inline constexpr Layout start_layout{2, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 0};

inline int index_of(int cell) { return cell - puzzle::first_cell; }
inline int cell_at(int index) { return puzzle::first_cell + index; }

inline std::string label_of(int tile) { return (tile < 10 ? " " : "") + std::to_string(tile); }

// The board as the facts hold it; a cell claimed twice shows -1.
inline Layout layout_of(const store::FactStore& facts) {
  Layout layout{};
  layout.fill(0);
  for (const store::Db& db : facts.all<store::Db>()) {
    int& slot = layout[static_cast<std::size_t>(index_of(db.cell))];
    slot = slot == 0 ? std::atoi(db.label.c_str()) : -1;
  }
  return layout;
}

// The background window, as the title screen leaves it for the puzzle.
inline void open_background(testing_support::Headless& h, int attr = 0x07) {
  h.console.open_window(32, {attr, 0}, "", {0, 0, 25, 80});
}

// Puts an arbitrary board on screen and into the facts, bypassing the dealing.
inline void lay_out(testing_support::Headless& h, const Layout& layout) {
  for (int i = 0; i < 16; ++i) {
    const int tile = layout[static_cast<std::size_t>(i)];
    const auto at = *puzzle::cell_position(cell_at(i));
    if (tile == 0) {
      h.facts.add_fact(store::Blank{static_cast<std::int16_t>(at.cell)});
      continue;
    }
    h.console.open_window(100 + tile, {0x70, 0x07}, "", {at.row, at.col, 3, 5});
    h.console.put_text(label_of(tile));
    h.facts.add_fact(store::Db{static_cast<std::int16_t>(at.cell), label_of(tile),
                               static_cast<std::int16_t>(100 + tile)});
  }
}

// Even for every board that legal moves can bring back to the solved one: the parity of the
// permutation of the 16 cells (the empty one counted as tile 16) plus the empty cell's
// row-plus-column distance from the bottom-right corner.
inline int solvability_parity(const Layout& layout) {
  std::array<int, 16> tiles{};
  int blank = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    tiles[i] = layout[i] == 0 ? 16 : layout[i];
    if (layout[i] == 0) blank = static_cast<int>(i);
  }
  int swaps = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    while (tiles[i] != static_cast<int>(i) + 1) {
      std::swap(tiles[i], tiles[static_cast<std::size_t>(tiles[i] - 1)]);
      ++swaps;
    }
  }
  const int distance = (3 - blank / 4) + (3 - blank % 4);
  return (swaps + distance) % 2;
}

// The board's invariants: 15 tiles and one empty cell covering the 16 cells once each, every
// label one of the 15, every window 100 + its tile.
inline void expect_board_invariants(const store::FactStore& facts) {
  const auto dbs = facts.all<store::Db>();
  const auto blanks = facts.all<store::Blank>();
  ASSERT_EQ(dbs.size(), 15u);
  ASSERT_EQ(blanks.size(), 1u);
  std::array<int, 16> cell_uses{};
  std::array<int, 16> tile_uses{};
  ++cell_uses.at(static_cast<std::size_t>(index_of(blanks[0].cell)));
  for (const store::Db& db : dbs) {
    ++cell_uses.at(static_cast<std::size_t>(index_of(db.cell)));
    const auto tile = puzzle::tile_of_label(db.label);
    ASSERT_TRUE(tile) << '"' << db.label << '"';
    ++tile_uses.at(static_cast<std::size_t>(*tile));
    EXPECT_EQ(db.window, 100 + *tile) << db.label;
  }
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(cell_uses[static_cast<std::size_t>(i)], 1) << "cell " << cell_at(i);
  }
  for (int t = 1; t <= 15; ++t)
    EXPECT_EQ(tile_uses[static_cast<std::size_t>(t)], 1) << "tile " << t;
}

// The middle row of a cell on screen: frame bar, three inner cells, frame bar.
inline std::string cell_face(const console::Frame& screen, int cell) {
  const auto at = *puzzle::cell_position(cell);
  return screen.text(at.row + 1, at.col, 5);
}

inline constexpr char bar = static_cast<char>(0xB3);

// What a framed tile shows in its middle row.
inline std::string tile_face(int tile) { return std::string{bar} + label_of(tile) + ' ' + bar; }

// The screen shows each tile of the layout at its cell, and the empty cell without a tile.
inline void expect_layout_on_screen(const console::Frame& screen, const Layout& layout) {
  for (int i = 0; i < 16; ++i) {
    const int tile = layout[static_cast<std::size_t>(i)];
    if (tile != 0) {
      EXPECT_EQ(cell_face(screen, cell_at(i)), tile_face(tile)) << "cell " << cell_at(i);
    } else {
      EXPECT_EQ(cell_face(screen, cell_at(i)), "     ") << "empty cell " << cell_at(i);
    }
  }
}

}  // namespace puzzle_testing
