// Reading the board out of the fact store, and the move rules of the arrow keys and presses.
#include "puzzle/board.h"

#include "common/window_numbers.h"

namespace puzzle {

bool board_exists(const store::FactStore& facts) { return facts.count<store::Db>() > 0; }

// Empty when no blank fact is stored; play_loop turns that into 0, which target_cell and
// slide_cells both answer with no move.
std::optional<int> blank_cell(const store::FactStore& facts) {
  const auto blank = facts.first<store::Blank>();
  if (!blank) return std::nullopt;
  return blank->cell;
}

std::optional<TileInCell> tile_in_cell(const store::FactStore& facts, int cell) {
  const auto db = facts.first_if<store::Db>([cell](const store::Db& d) { return d.cell == cell; });
  if (!db) return std::nullopt;
  return TileInCell{db->label, db->window};
}

std::optional<TilePlace> cell_of_label(const store::FactStore& facts, std::string_view label) {
  const auto db =
      facts.first_if<store::Db>([label](const store::Db& d) { return d.label == label; });
  if (!db) return std::nullopt;
  return TilePlace{db->cell, db->window};
}

namespace {

// These four tests mean something only for cells 101..116, so target_cell checks the cell first: 0
// would pass as top row.
bool in_top_row(int cell) { return cell <= 104; }
bool in_bottom_row(int cell) { return cell >= 113; }
bool in_left_column(int cell) { return (cell - first_cell) % 4 == 0; }
bool in_right_column(int cell) { return (cell - first_cell) % 4 == 3; }

}  // namespace

// The arrow names the tile's motion, so the source cell lies on the opposite side of the empty
// one: with 106 empty, down takes 102 from above and left takes 107 from the right.
std::optional<int> target_cell(const keys::Key& key, int blank) {
  if (!cell_position(blank)) return std::nullopt;
  switch (key.kind) {
    case keys::KeyKind::down:
      if (!in_top_row(blank)) return blank - 4;
      break;
    case keys::KeyKind::up:
      if (!in_bottom_row(blank)) return blank + 4;
      break;
    case keys::KeyKind::right:
      if (!in_left_column(blank)) return blank - 1;
      break;
    case keys::KeyKind::left:
      if (!in_right_column(blank)) return blank + 1;
      break;
    default: break;
  }
  return std::nullopt;
}

std::vector<int> slide_cells(int blank, int pressed) {
  if (!cell_position(blank) || !cell_position(pressed) || blank == pressed) return {};
  const int blank_row = (blank - first_cell) / 4, blank_col = (blank - first_cell) % 4;
  const int row = (pressed - first_cell) / 4, col = (pressed - first_cell) % 4;
  if (row != blank_row && col != blank_col) return {};
  // Signed from blank toward pressed: from 114 to 106 the column is shared and the step is -4,
  // giving 110, then 106.
  const int step = row == blank_row ? (col > blank_col ? 1 : -1) : (row > blank_row ? 4 : -4);
  std::vector<int> cells;
  // The empty() test guards back() on the first pass; the walk ends because pressed lies on this
  // line and is not blank itself.
  for (int cell = blank + step; cells.empty() || cells.back() != pressed; cell += step) {
    cells.push_back(cell);
  }
  return cells;
}

// Cell 116 is not looked at: with 15 tiles home it is the one left over. A missing fact counts as
// not home.
bool is_solved(const store::FactStore& facts) {
  for (int cell = first_cell; cell < last_cell; ++cell) {
    const int window = common::tile_window(cell - first_cell + 1);
    const bool home = facts
                          .first_if<store::Db>([cell, window](const store::Db& d) {
                            return d.cell == cell && d.window == window;
                          })
                          .has_value();
    if (!home) return false;
  }
  return true;
}

}  // namespace puzzle
