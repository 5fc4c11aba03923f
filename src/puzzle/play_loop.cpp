#include "puzzle/play_loop.h"

#include "common/window_numbers.h"
#include "console/console.h"
#include "puzzle/board.h"
#include "puzzle/puzzle_screen.h"
#include "puzzle/scramblers.h"
#include "sound/sound.h"

namespace puzzle {

namespace {

// Nothing is typed during play, so the cursor would only blink inside the last tile moved.
class HiddenCursor {
 public:
  explicit HiddenCursor(console::Console& console) : console_(console) {
    console_.set_cursor_shown(false);
  }
  ~HiddenCursor() { console_.set_cursor_shown(true); }
  HiddenCursor(const HiddenCursor&) = delete;
  HiddenCursor& operator=(const HiddenCursor&) = delete;

 private:
  console::Console& console_;
};

bool is_char(const keys::Key& key, char lower) {
  return key.kind == keys::KeyKind::char_ && (key.ch == lower || key.ch == lower - 'a' + 'A');
}

bool is_arrow(const keys::Key& key) {
  return key.kind == keys::KeyKind::up || key.kind == keys::KeyKind::down ||
         key.kind == keys::KeyKind::left || key.kind == keys::KeyKind::right;
}

void greet_if_solved(context::Context& ctx) {
  if (!is_solved(ctx.facts)) return;
  sound::play_sweep(ctx);
  sound::play_tune(ctx);
}

// One move_tile per tile, nearest the empty cell first, so each is drawn and heard as an
// arrow's move would be.
void slide_to(context::Context& ctx, int blank, int pressed) {
  int empty = blank;
  for (const int cell : slide_cells(blank, pressed)) {
    if (!move_tile(ctx, empty, cell)) return;
    empty = cell;
  }
}

// A press on a legend is its key; on a tile in line with the empty cell it slides the tiles
// up to it; anywhere else it is a key without an action.
bool handle_press(context::Context& ctx, const keys::Key& press, int blank) {
  if (const auto key = legend_key_at(press.row, press.col)) {
    return handle_key(ctx, keys::Key{keys::KeyKind::char_, 0, static_cast<unsigned char>(*key)},
                      blank);
  }
  if (const auto cell = cell_under(press.row, press.col)) slide_to(ctx, blank, *cell);
  greet_if_solved(ctx);
  return false;
}

}  // namespace

void play_puzzle(context::Context& ctx) {
  const HiddenCursor hidden{ctx.console};
  draw_puzzle_screen(ctx);
  show_board(ctx);
  play_loop(ctx);
}

void play_loop(context::Context& ctx) {
  for (;;) {
    const int blank = blank_cell(ctx.facts).value_or(0);
    const keys::Key key = keys::read_key(ctx.console);
    if (handle_key(ctx, key, blank)) return;
  }
}

bool handle_key(context::Context& ctx, const keys::Key& key, int blank) {
  if (key.kind == keys::KeyKind::press) return handle_press(ctx, key, blank);
  // A random move that happens to solve the board is not greeted: only the player's are.
  if (is_char(key, 's')) {
    scramble(ctx, ScrambleMode::constrained);
    return false;
  }
  if (is_char(key, 'm')) {
    ctx.console.select_window(common::background_window);
    ctx.console.clear_window();
    return true;
  }
  if (is_arrow(key)) {
    if (const auto target = target_cell(key, blank)) move_tile(ctx, blank, *target);
  } else if (is_char(key, 'x')) {
    scramble(ctx, ScrambleMode::expert);
  }
  greet_if_solved(ctx);
  return false;
}

}  // namespace puzzle
