#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"
#include "keys/key.h"
#include "store/fact_store.h"

// The board: which of the 15 tiles lies in which of the 16 cells. It lives in the fact store
// as 15 `db` facts and one `blank` fact; every change goes through move_tile.
//
// Cells are numbered 101 + 4 × row + column (rows and columns 0..3 from the top left); tile k
// stands in window common::tile_window(k), and its label is k right-aligned in two characters.
namespace puzzle {

inline constexpr int first_cell = 101;
inline constexpr int last_cell = 116;
inline constexpr int tile_height = 3;
inline constexpr int tile_width = 5;

// Where a tile window standing in a cell has its top-left corner on the screen.
struct CellPosition {
  int cell = 0;
  int row = 0;
  int col = 0;
  friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

struct TileLabel {
  int tile = 0;
  std::string_view label;
};

// The 16 cells column by column: the order in which the start board is dealt and shown.
std::span<const CellPosition> cell_positions();
std::optional<CellPosition> cell_position(int cell);

// The 15 tiles in the order the start board is dealt (the start board read column by column).
std::span<const TileLabel> tile_labels();
// The tile a label names; nothing for any text that is not exactly one of the 15 labels.
std::optional<int> tile_of_label(std::string_view label);

// The tile in a cell, as its db fact holds it.
struct TileInCell {
  std::string label;
  int window = 0;
  friend bool operator==(const TileInCell&, const TileInCell&) = default;
};
// Where a labelled tile lies.
struct TilePlace {
  int cell = 0;
  int window = 0;
  friend bool operator==(const TilePlace&, const TilePlace&) = default;
};

// True once the start board has been dealt in this run.
bool board_exists(const store::FactStore& facts);
std::optional<int> blank_cell(const store::FactStore& facts);
// Nothing for the empty cell, for a number that is not a cell, and before the board exists.
std::optional<TileInCell> tile_in_cell(const store::FactStore& facts, int cell);
std::optional<TilePlace> cell_of_label(const store::FactStore& facts, std::string_view label);

// The cell whose tile an arrow key slides into the empty cell `blank`: the tile moves the way
// the arrow points. Nothing at the edge of the frame and for any key but the four arrows.
std::optional<int> target_cell(const keys::Key& key, int blank);

// The cell whose tile window covers a screen position; nothing off the board.
std::optional<int> cell_under(int row, int col);

// The cells whose tiles a press on cell `pressed` slides toward the empty cell `blank`, the
// nearest first, ending with `pressed`: each in turn moves into the cell the one before it
// left. Nothing unless `pressed` lies in the empty cell's row or column (the empty cell
// itself is no such cell).
std::vector<int> slide_cells(int blank, int pressed);

// Moves the tile in cell `from` into the empty cell `blank`, redrawing only that tile, with a
// click. `from` = 0 is no move and succeeds; a cell without a tile fails and changes nothing.
// Neighbourhood is not checked: the expert scramble jumps tiles across the board.
bool move_tile(context::Context& ctx, int blank, int from);

// Deals the start board column by column, a click per tile; only when no board exists.
void build_start_board(context::Context& ctx);

// Tiles 1..15 in cells 101..115, whatever the stored order of the db facts.
bool is_solved(const store::FactStore& facts);

}  // namespace puzzle
