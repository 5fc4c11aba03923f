// The two operations that put tiles on the screen and into the store: dealing and moving.
#include <cstddef>

#include "common/window_numbers.h"
#include "console/console.h"
#include "puzzle/board.h"
#include "scheme/color_scheme.h"
#include "sound/sound.h"

namespace puzzle {

namespace {

// Opens the tile window at the cell, in the tile colours of its parity, and writes the label.
void draw_tile(context::Context& ctx, int window, const std::string& label,
               const CellPosition& at) {
  const auto colors = scheme::item_colors(ctx.facts, window, store::ColorItem::tile)
                          .value_or(scheme::WindowColors{0x70, 0x07});
  ctx.console.open_window(window, {colors.window_attr, colors.frame_attr}, "",
                          {at.row, at.col, tile_height, tile_width});
  ctx.console.put_text(label);
}

store::Db db_fact(int cell, const std::string& label, int window) {
  return store::Db{static_cast<std::int16_t>(cell), label, static_cast<std::int16_t>(window)};
}

store::Blank blank_fact(int cell) { return store::Blank{static_cast<std::int16_t>(cell)}; }

}  // namespace

bool move_tile(context::Context& ctx, int blank, int from) {
  if (from == 0) return true;
  const auto tile = tile_in_cell(ctx.facts, from);
  const auto to = cell_position(blank);
  // A `blank` that is not the empty cell would put two tiles in one cell: refuse it up front,
  // before the tile is taken off the screen.
  if (!tile || !to || blank_cell(ctx.facts) != blank) return false;

  ctx.console.select_window(tile->window);
  ctx.console.close_window();
  draw_tile(ctx, tile->window, tile->label, *to);
  sound::sound_effect(ctx, sound::Effect::click);

  ctx.facts.remove_fact(db_fact(from, tile->label, tile->window));
  ctx.facts.add_fact(db_fact(blank, tile->label, tile->window));
  ctx.facts.remove_fact(blank_fact(blank));
  ctx.facts.add_fact(blank_fact(from));
  return true;
}

void build_start_board(context::Context& ctx) {
  if (board_exists(ctx.facts)) return;
  const auto cells = cell_positions();
  const auto labels = tile_labels();
  // The k-th cell takes the k-th label; the last cell, 116, stays empty.
  for (std::size_t k = 0; k < labels.size(); ++k) {
    const std::string label{labels[k].label};
    const int window = common::tile_window(labels[k].tile);
    draw_tile(ctx, window, label, cells[k]);
    sound::sound_effect(ctx, sound::Effect::click);
    ctx.facts.add_fact(db_fact(cells[k].cell, label, window));
  }
  ctx.facts.add_fact(blank_fact(cells.back().cell));
}

}  // namespace puzzle
