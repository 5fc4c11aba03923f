#include "vt/renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "vt/cp437.h"
#include "vt/legacy_glyphs.h"
#include "vt/sgr_pen.h"

namespace vt {
using console::Frame;
using console::Cell;
using console::screen_rows;
using console::screen_cols;

namespace {

constexpr const char* begin_update = "\x1b[?2026h";
constexpr const char* end_update = "\x1b[?2026l";
constexpr const char* hide_cursor = "\x1b[?25l";
constexpr const char* show_cursor = "\x1b[?25h";

// A cursor move, built on the stack: every move is priced against the others, many per frame.
class Move {
 public:
  std::size_t size() const { return size_; }
  std::string_view bytes() const { return {bytes_.data(), size_}; }

  Move& add(char c) {
    bytes_[size_++] = c;
    return *this;
  }
  Move& add(int n) {
    if (n >= 10) add(n / 10);
    return add(static_cast<char>('0' + n % 10));
  }
  // CSI n and a final byte, n left out where it is the default 1.
  Move& csi(int n, char final) {
    add('\x1b').add('[');
    if (n != 1) add(n);
    return add(final);
  }
  Move& repeat(char c, int n) {
    while (n-- > 0) add(c);
    return *this;
  }
  Move& then(const Move& other) {
    for (const char c : other.bytes()) add(c);
    return *this;
  }

 private:
  // The longest, CSI n G then CSI n B, with n of any int.
  std::array<char, 32> bytes_{};
  std::size_t size_ = 0;
};

Move shorter(const Move& a, const Move& b) { return b.size() < a.size() ? b : a; }

// Terminal cells from 0 here; -1 is not known.
Move absolute_move(int row, int col) {
  Move move;
  move.add('\x1b').add('[');
  if (row > 0) move.add(row + 1);
  if (col > 0) move.add(';').add(col + 1);
  return move.add('H');
}

// A control byte n times, or CSI n: the bytes are shorter up to 3.
Move repeated(char control, int n, char final) {
  return n <= 3 ? Move().repeat(control, n) : Move().csi(n, final);
}

// From an unknown column only CR and CSI nG, which do not depend on it.
Move column_move(int from, int to) {
  if (from == to) return {};
  if (to == 0) return Move().add('\r');
  const Move absolute = Move().csi(to + 1, 'G');
  if (from < 0) return absolute;
  if (to > from) return shorter(absolute, Move().csi(to - from, 'C'));
  return shorter(absolute, repeated('\b', from - to, 'D'));
}

Move row_move(int from, int to) {
  if (from == to) return {};
  if (to < from) return Move().csi(from - to, 'A');
  return repeated('\n', to - from, 'B');
}

// The column first: CR and CSI nG end a wait to wrap before anything relative follows.
Move cheapest_move(int from_row, int from_col, int to_row, int to_col) {
  const Move absolute = absolute_move(to_row, to_col);
  if (from_row < 0) return absolute;
  return shorter(absolute, column_move(from_col, to_col).then(row_move(from_row, to_row)));
}

// A cell of the screen.
struct Spot {
  int row, col;
  friend bool operator==(const Spot&, const Spot&) = default;
};

Spot cursor_spot(const Frame& frame) {
  return {std::clamp(frame.cursor_row, 0, screen_rows - 1),
          std::clamp(frame.cursor_col, 0, screen_cols - 1)};
}

// Writes cells while tracking where the terminal's cursor is and what its pen is. Rows and
// columns of its interface are the screen's; the cursor it tracks is the terminal's.
class CellWriter {
 public:
  // `watched`: the one cell whose writing is asked after.
  CellWriter(std::string& out, const RenderTarget& target, const RenderState& state, Spot watched)
      : out_(out),
        target_(target),
        pen_(state.pen),
        row_(state.cursor_row),
        col_(state.cursor_col),
        watched_(watched) {}

  void write(const Frame& frame, int row, int col, int bits) {
    write(frame, row, col, frame.at(row, col), bits);
  }
  // Sends `sent` for the frame's cell: the same character, its colours as `bits` say.
  void write(const Frame& frame, int row, int col, const Cell& sent, int bits) {
    move_to(frame, row, col);
    put(row, col, sent, bits);
  }
  bool shows(const Cell& cell) const { return pen_.shows(cell, target_.mode); }

  void place_cursor(const Frame& frame, int row, int col) { move_to(frame, row, col); }

  // Whether the watched cell was written since the writer was made.
  bool wrote_watched() const { return wrote_watched_; }

  RenderState state() const { return {pen_.attr(), row_, col_}; }

  // A frame leaves G0 as it found it: ASCII.
  void finish() {
    if (graphics_on_) out_ += legacy_glyphs::select_ascii;
    graphics_on_ = false;
  }

 private:
  // Next cell: nothing. Further along the row: rewriting the cells in between when that is
  // shorter and needs no colour change. Else the shortest move.
  void move_to(const Frame& frame, int row, int col) {
    const int to_row = target_.origin_row + row;
    const int to_col = target_.origin_col + col;
    if (to_row == row_ && to_col == col_) return;
    const Move move = cheapest_move(row_, col_, to_row, to_col);
    // The cells in between are the screen's only where the cursor is on the screen.
    if (to_row == row_ && col_ >= target_.origin_col && to_col > col_ &&
        gap_is_cheaper(frame, row, col, move.size())) {
      for (int c = col_ - target_.origin_col; c < col; ++c) {
        put(row, c, frame.at(row, c), visible_bits(frame.at(row, c).ch, target_.mode));
      }
      return;
    }
    out_ += move.bytes();
    row_ = to_row;
    col_ = to_col;
  }

  bool gap_is_cheaper(const Frame& frame, int row, int col, std::size_t move_cost) const {
    std::size_t cost = 0;
    bool graphics_on = graphics_on_;
    for (int c = col_ - target_.origin_col; c < col; ++c) {
      const Cell& cell = frame.at(row, c);
      if (!pen_.shows(cell, target_.mode)) return false;
      cost += glyph_cost(cell.ch, graphics_on);
      if (cost >= move_cost) return false;
    }
    return true;
  }

  // Bytes a character costs, its G0 switch included.
  std::size_t glyph_cost(std::uint8_t ch, bool& graphics_on) const {
    if (target_.charset == Charset::utf8) return static_cast<std::size_t>(cp437::utf8_length(ch));
    if (!legacy_glyphs::needs_switch(ch, graphics_on)) return 1;
    graphics_on = !graphics_on;
    return 1 + std::strlen(legacy_glyphs::select_ascii);
  }

  void put(int row, int col, const Cell& cell, int bits) {
    pen_.change(out_, cell.attr, bits, target_.mode);
    if (target_.charset == Charset::utf8) {
      cp437::append_utf8(out_, cell.ch);
    } else {
      legacy_glyphs::append(out_, cell.ch, graphics_on_);
    }
    if (row == watched_.row && col == watched_.col) wrote_watched_ = true;
    ++col_;
    if (col == screen_cols - 1) col_ = -1;  // the cursor sticks on the last column
  }

  std::string& out_;
  const RenderTarget& target_;
  Pen pen_;
  int row_;
  int col_;
  Spot watched_;
  bool wrote_watched_ = false;
  bool graphics_on_ = false;  // G0 is DEC Special Graphics
};

bool looks_same(const Cell& a, const Cell& b, ColorMode mode) {
  if (a == b) return true;
  return a.ch == b.ch && ((a.attr ^ b.attr) & visible_bits(a.ch, mode)) == 0;
}

// A key changes a few rows; the others are compared whole, which costs next to nothing.
static_assert(sizeof(Cell) == 2, "rows are compared as bytes");
bool same_row(const Frame& a, const Frame& b, int row) {
  const std::size_t first = static_cast<std::size_t>(row * screen_cols);
  return std::memcmp(&a.cells[first], &b.cells[first], screen_cols * sizeof(Cell)) == 0;
}

bool to_write(const Frame* previous, const Frame& next, int row, int col, ColorMode mode) {
  return !previous || !looks_same(previous->at(row, col), next.at(row, col), mode);
}

// A blank shows no foreground, so one that needs a colour change anyway may as well bring the
// foreground of the character that follows it in the run: one SGR instead of two.
std::optional<Cell> blank_with_next_foreground(const Frame* previous, const Frame& next, int row,
                                               int col, ColorMode mode) {
  Cell blank = next.at(row, col);
  const int shown = visible_bits(blank.ch, mode);
  for (int c = col + 1; c < screen_cols && to_write(previous, next, row, c, mode); ++c) {
    const Cell& cell = next.at(row, c);
    if ((cell.attr ^ blank.attr) & shown) return std::nullopt;
    if (visible_bits(cell.ch, mode) == all_attr_bits) {
      blank.attr = static_cast<std::uint8_t>((blank.attr & shown) | (cell.attr & ~shown));
      return blank;
    }
  }
  return std::nullopt;
}

void draw_changes(CellWriter& writer, const Frame* previous, const Frame& next, ColorMode mode) {
  for (int row = 0; row < screen_rows; ++row) {
    if (previous && same_row(*previous, next, row)) continue;
    for (int col = 0; col < screen_cols; ++col) {
      if (previous && looks_same(previous->at(row, col), next.at(row, col), mode)) continue;
      const Cell& cell = next.at(row, col);
      const int bits = visible_bits(cell.ch, mode);
      const auto blank = bits == all_attr_bits || writer.shows(cell)
                             ? std::nullopt
                             : blank_with_next_foreground(previous, next, row, col, mode);
      if (blank) {
        writer.write(next, row, col, *blank, all_attr_bits);
      } else {
        writer.write(next, row, col, bits);
      }
    }
  }
}

bool any_change(const Frame* previous, const Frame& next, ColorMode mode) {
  if (!previous) return true;
  for (int row = 0; row < screen_rows; ++row) {
    if (same_row(*previous, next, row)) continue;
    for (int col = 0; col < screen_cols; ++col) {
      if (!looks_same(previous->at(row, col), next.at(row, col), mode)) return true;
    }
  }
  return false;
}

// Many terminals colour the cursor from the cell under it, so a blank there is sent with its
// foreground too. It still has it if the cursor stood on it last frame and nothing wrote it since.
bool cursor_cell_needs_foreground(const CellWriter& writer, const Frame* previous,
                                  const Frame& next, ColorMode mode) {
  const Spot spot = cursor_spot(next);
  if (visible_bits(next.at(spot.row, spot.col).ch, mode) == all_attr_bits) return false;
  const bool kept = previous && previous->cursor_visible && cursor_spot(*previous) == spot &&
                    previous->at(spot.row, spot.col) == next.at(spot.row, spot.col) &&
                    !writer.wrote_watched();
  return !kept;
}

void place_cursor(CellWriter& writer, const Frame* previous, const Frame& next, ColorMode mode) {
  const Spot spot = cursor_spot(next);
  if (cursor_cell_needs_foreground(writer, previous, next, mode)) {
    writer.write(next, spot.row, spot.col, all_attr_bits);
  }
  writer.place_cursor(next, spot.row, spot.col);
}

}  // namespace

std::string render_frame(const Frame* previous, const Frame& next, const RenderTarget& target,
                         RenderState& state) {
  const bool redraw = any_change(previous, next, target.mode);
  const bool was_visible = previous && previous->cursor_visible;
  const bool cursor_moved = !previous || cursor_spot(*previous) != cursor_spot(next);
  if (!redraw && was_visible == next.cursor_visible && (!next.cursor_visible || !cursor_moved)) {
    return {};
  }
  std::string out = begin_update;
  // A whole frame is drawn with the cursor hidden, whatever the terminal showed before.
  if (!previous || (was_visible && !next.cursor_visible)) out += hide_cursor;
  if (!previous) {
    out += "\x1b[0m\x1b[2J\x1b[r";
    state = {};
  }
  CellWriter writer(out, target, state, cursor_spot(next));
  if (redraw) draw_changes(writer, previous, next, target.mode);
  if (next.cursor_visible) {
    place_cursor(writer, previous, next, target.mode);
    if (!was_visible) out += show_cursor;
  }
  writer.finish();
  out += end_update;
  state = writer.state();
  return out;
}

std::string render_frame(const Frame* previous, const Frame& next, const RenderTarget& target) {
  RenderState state;
  return render_frame(previous, next, target, state);
}

std::string render_size_notice(int rows, int cols, Charset charset) {
  const std::string_view text = size_notice_text;
  const int text_cols = static_cast<int>(text.size()) - 1;  // × is two bytes, one column
  const std::size_t before_times = text.find('\xc3');
  std::string out = begin_update;
  out += "\x1b[0m\x1b[2J";
  out += hide_cursor;
  const int row = std::max(rows, 1) / 2 + 1;
  const int col = std::max(cols - text_cols, 0) / 2 + 1;
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  if (cols >= text_cols && charset == Charset::legacy) {
    out += text.substr(0, before_times);
    out += 'x';
    out += text.substr(before_times + 2);
  } else if (cols >= text_cols) {
    out += text;
  } else {
    out += text.substr(0, std::min(before_times, static_cast<std::size_t>(std::max(cols, 0))));
  }
  out += end_update;
  return out;
}

}  // namespace vt
