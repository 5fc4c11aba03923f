#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/console_state.h"
#include "console/key_event.h"
#include "console/pc_keys.h"

namespace console {

namespace {

// The palette: rows 4-23, columns 0-29 of the screen. Interior coordinates below.
constexpr Rect palette_rect{4, 0, 20, 30};
constexpr int palette_frame_attr = 2;
constexpr int palette_attr = 7;
constexpr int box_attr = 7;
// The screen cell where the grid starts: inside the frame, below one blank row.
constexpr int grid_top = palette_rect.row + 2;
constexpr int grid_left = palette_rect.col + 2;

enum class Step { none, up, down, left, right };

int foreground(int value) { return value & 15; }
int background(int value) { return (value >> 4) & 7; }

std::string palette_title(int value) {
  std::string number = std::to_string(value);
  number.resize(std::max<std::size_t>(number.size(), value >= 100 ? 4 : 3), ' ');
  return " Color selection " + number;
}

// Only a move that changes the colour gives a new value; at a limit the value stays as it
// was, even when it came from outside 0-127.
int stepped(int value, Step step) {
  const int fg = foreground(value);
  const int bg = background(value);
  switch (step) {
    case Step::up: return fg > 0 ? (fg - 1) + 16 * bg : value;
    case Step::down: return fg < 15 ? (fg + 1) + 16 * bg : value;
    case Step::left: return bg > 0 ? fg + 16 * (bg - 1) : value;
    case Step::right: return bg < 7 ? fg + 16 * (bg + 1) : value;
    case Step::none: break;
  }
  return value;
}

// The value whose three-character cell lies under a press; nothing off the grid.
std::optional<int> value_at(const PointerPress& press) {
  const int fg = press.row - grid_top;
  const int offset = press.col - grid_left;
  if (fg < 0 || fg > 15 || offset < 0 || offset >= 3 * 8) return std::nullopt;
  return fg + 16 * (offset / 3);
}

// The cell the box stands on: the value's low seven bits.
int highlighted(int value) { return value & 0x7F; }

Step plain_step(int ch) {
  switch (ch) {
    case pc_keys::ordinary::ctrl_e: return Step::up;
    case pc_keys::ordinary::ctrl_x: return Step::down;
    case pc_keys::ordinary::ctrl_s: return Step::left;
    case pc_keys::ordinary::ctrl_d: return Step::right;
    default: return Step::none;
  }
}

Step extended_step(int scan) {
  switch (scan) {
    case pc_keys::scan::up: return Step::up;
    case pc_keys::scan::down: return Step::down;
    case pc_keys::scan::left: return Step::left;
    case pc_keys::scan::right: return Step::right;
    default: return Step::none;
  }
}

void put(WindowStack& stack, int row, int col, std::uint8_t ch, int attr) {
  stack.put(row, col, Cell{ch, screen_attr(attr)});
}

void draw_grid(WindowStack& stack) {
  stack.front().clear();
  stack.show_front(stack.front().interior());
  for (int v = 0; v < 128; ++v) {
    const int row = 1 + foreground(v);
    const int col = 1 + 3 * background(v);
    put(stack, row, col, ' ', v);
    put(stack, row, col + 1, 'x', v);
    put(stack, row, col + 2, ' ', v);
  }
}

// A box around the value's cell, over the edges of its neighbours. Placed by the low seven
// bits, so a stored value beyond 0-127 still draws inside the palette.
void draw_box(WindowStack& stack, int value) {
  const int top = foreground(value);
  const int left = 3 * background(value);
  for (int c = left + 1; c < left + 4; ++c) {
    put(stack, top, c, 0xC4, box_attr);
    put(stack, top + 2, c, 0xC4, box_attr);
  }
  put(stack, top, left, 0xDA, box_attr);
  put(stack, top, left + 4, 0xBF, box_attr);
  put(stack, top + 1, left, 0xB3, box_attr);
  put(stack, top + 1, left + 4, 0xB3, box_attr);
  put(stack, top + 2, left, 0xC0, box_attr);
  put(stack, top + 2, left + 4, 0xD9, box_attr);
}

void draw_palette(WindowStack& stack, int value) {
  stack.front().set_title(palette_title(value));
  stack.show_front(stack.front().outer());
  draw_grid(stack);
  draw_box(stack, value);
}

}  // namespace

void Console::pick_colors(PaletteTarget part) {
  WindowStack& stack = impl_->stack;
  if (stack.empty()) return;
  const std::uint64_t target = stack.front().serial;
  const bool frame = part == PaletteTarget::frame;
  const int start = frame ? stack.front().frame_attr() : stack.front().attr();
  auto give = [&](int value) { frame ? frame_window(value) : recolor_window(value); };

  // The palette is the console's own window: it opens even when the program has 31.
  stack.push(Window(palette_window_number, palette_attr, palette_frame_attr, "", palette_rect));
  const std::uint64_t palette = stack.front().serial;
  int value = start;
  draw_palette(stack, value);
  for (;;) {
    const KeyEvent key = impl_->wait_key(CursorView::hidden);
    if (key.is_character(pc_keys::ordinary::enter)) break;
    if (key.is_character(pc_keys::ordinary::esc)) {
      value = start;
      break;
    }
    if (key.kind == KeyEvent::Kind::press) {
      const std::optional<int> pressed = value_at(key.at);
      if (!pressed) continue;
      if (*pressed == highlighted(value)) break;  // a second press on it chooses it, as Enter
      value = *pressed;
    } else {
      const Step step =
          key.kind == KeyEvent::Kind::extended ? extended_step(key.code) : plain_step(key.code);
      if (step == Step::none) continue;
      value = stepped(value, step);
    }
    draw_palette(stack, value);
    stack.raise_serial(target);
    give(value);
    stack.raise_serial(palette);
  }
  stack.pop_front();  // the target opened the palette, so it is current again
  give(value);
}

}  // namespace console
