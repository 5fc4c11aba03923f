// The two tables that give the board its geometry and its start arrangement.
#include <algorithm>
#include <array>

#include "puzzle/board.h"

namespace puzzle {

namespace {

// Tile windows are 3 × 5 with their frames, so the cells tile rows 6..17, columns 30..49.
// clang-format off
constexpr std::array<CellPosition, 16> cell_table{{
    {101, 6, 30}, {105, 9, 30}, {109, 12, 30}, {113, 15, 30},
    {102, 6, 35}, {106, 9, 35}, {110, 12, 35}, {114, 15, 35},
    {103, 6, 40}, {107, 9, 40}, {111, 12, 40}, {115, 15, 40},
    {104, 6, 45}, {108, 9, 45}, {112, 12, 45}, {116, 15, 45},
}};
// clang-format on

// Dealt into cell_table's first 15 cells in turn, this leaves 1 and 2, 14 and 15 exchanged.
// clang-format off
constexpr std::array<TileLabel, 15> label_table{{
    {2, " 2"}, {5, " 5"}, {9, " 9"}, {13, "13"},
    {1, " 1"}, {6, " 6"}, {10, "10"}, {15, "15"},
    {3, " 3"}, {7, " 7"}, {11, "11"}, {14, "14"},
    {4, " 4"}, {8, " 8"}, {12, "12"},
}};
// clang-format on

}  // namespace

std::span<const CellPosition> cell_positions() { return cell_table; }

std::optional<CellPosition> cell_position(int cell) {
  const auto it = std::find_if(cell_table.begin(), cell_table.end(),
                               [cell](const CellPosition& at) { return at.cell == cell; });
  if (it == cell_table.end()) return std::nullopt;
  return *it;
}

std::optional<int> cell_under(int row, int col) {
  const auto it =
      std::find_if(cell_table.begin(), cell_table.end(), [row, col](const CellPosition& at) {
        return row >= at.row && row < at.row + tile_height && col >= at.col &&
               col < at.col + tile_width;
      });
  if (it == cell_table.end()) return std::nullopt;
  return it->cell;
}

std::span<const TileLabel> tile_labels() { return label_table; }

std::optional<int> tile_of_label(std::string_view label) {
  const auto it = std::find_if(label_table.begin(), label_table.end(),
                               [label](const TileLabel& tile) { return tile.label == label; });
  if (it == label_table.end()) return std::nullopt;
  return it->tile;
}

}  // namespace puzzle
