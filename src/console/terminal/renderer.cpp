/*
 * Builds the escape sequences and UTF-8 text that turn the previous frame on the terminal into the
 * next one. render_frame first checks whether anything visible changed, then sends the differing
 * cells through a CellWriter, which follows the cursor and the pen to keep moves and colour
 * changes short. The pen's last state goes back into RenderState, so calls that share a state must
 * have their output written in order.
 */
#include "console/terminal/renderer.h"

#include <algorithm>
#include <cstring>

#include "console/terminal/cp437.h"
#include "console/terminal/sgr_pen.h"

namespace console {
namespace {

// Between these two a terminal that knows synchronized output holds the picture back, so a
// half-drawn frame is not shown.
constexpr const char* begin_update = "\x1b[?2026h";
constexpr const char* end_update = "\x1b[?2026l";
constexpr const char* hide_cursor = "\x1b[?25l";
constexpr const char* show_cursor = "\x1b[?25h";

int decimal_digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Writes cells while tracking where the terminal's cursor is and what its pen is.
class CellWriter {
 public:
  CellWriter(std::string& out, const RenderTarget& target, Pen pen)
      : out_(out), target_(target), pen_(pen) {}

  void write(const Frame& frame, int row, int col, int bits) {
    move_to(&frame, row, col);
    put(frame.at(row, col), bits);
  }

  void place_cursor(int row, int col) { move_to(nullptr, row, col); }
  const Pen& pen() const { return pen_; }

 private:
  // Next cell: nothing. Same row: CSI nG, or rewriting the cells in between when that is
  // shorter and needs no colour change. Else CSI r;cH.
  void move_to(const Frame* frame, int row, int col) {
    if (row == row_ && col == col_) return;
    const int terminal_col = target_.origin_col + col + 1;
    if (row == row_ && col_ >= 0) {
      // A move to column 12 costs 3 + 2 = 5 bytes, so a gap is rewritten only at 4 bytes or fewer.
      // Its cells already look like this on the screen, so writing them again changes nothing.
      if (frame && col > col_ && gap_is_cheaper(*frame, row, col, 3 + decimal_digits(terminal_col))) {
        while (col_ < col) put(frame->at(row, col_), visible_bits(frame->at(row, col_).ch, target_.mode));
        return;
      }
      out_ += "\x1b[" + std::to_string(terminal_col) + "G";
    } else {
      out_ += "\x1b[" + std::to_string(target_.origin_row + row + 1);
      if (terminal_col > 1) out_ += ";" + std::to_string(terminal_col);
      out_ += "H";
    }
    row_ = row;
    col_ = col;
  }

  bool gap_is_cheaper(const Frame& frame, int row, int col, int move_cost) const {
    int cost = 0;
    for (int c = col_; c < col; ++c) {
      const Cell& cell = frame.at(row, c);
      if (!pen_.shows(cell, target_.mode)) return false;
      cost += cp437::utf8_length(cell.ch);
      if (cost >= move_cost) return false;
    }
    return true;
  }

  void put(const Cell& cell, int bits) {
    pen_.change(out_, cell.attr, bits, target_.mode);
    cp437::append_utf8(out_, cell.ch);
    ++col_;
    // With -1 the next move takes the CSI r;cH form, which does not depend on where the cursor was
    // left.
    if (col_ >= screen_cols) col_ = -1;  // the cursor sticks on the last column
  }

  std::string& out_;
  const RenderTarget& target_;
  Pen pen_;
  int row_ = -1;  // -1: not known
  int col_ = -1;
};

bool looks_same(const Cell& a, const Cell& b, ColorMode mode) {
  if (a == b) return true;
  // An attribute difference counts only in the bits this character shows; other bits may differ
  // without a redraw.
  return a.ch == b.ch && ((a.attr ^ b.attr) & visible_bits(a.ch, mode)) == 0;
}

// A key changes a few rows; the others are compared whole, which costs next to nothing.
static_assert(sizeof(Cell) == 2, "rows are compared as bytes");
bool same_row(const Frame& a, const Frame& b, int row) {
  const std::size_t first = static_cast<std::size_t>(row * screen_cols);
  return std::memcmp(&a.cells[first], &b.cells[first], screen_cols * sizeof(Cell)) == 0;
}

void draw_changes(CellWriter& writer, const Frame* previous, const Frame& next, ColorMode mode) {
  for (int row = 0; row < screen_rows; ++row) {
    if (previous && same_row(*previous, next, row)) continue;
    for (int col = 0; col < screen_cols; ++col) {
      if (previous && looks_same(previous->at(row, col), next.at(row, col), mode)) continue;
      writer.write(next, row, col, visible_bits(next.at(row, col).ch, mode));
    }
  }
}

// Asked before drawing, because the cursor has to be hidden ahead of the first cell. Without a
// previous frame the answer is yes.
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

}  // namespace

std::string render_frame(const Frame* previous, const Frame& next, const RenderTarget& target,
                         RenderState& state) {
  const bool redraw = any_change(previous, next, target.mode);
  const bool was_visible = previous && previous->cursor_visible;
  const bool cursor_moved = !previous || previous->cursor_row != next.cursor_row ||
                            previous->cursor_col != next.cursor_col;
  // Moving a hidden cursor is no visible change, so that alone gives an empty string.
  if (!redraw && was_visible == next.cursor_visible && (!next.cursor_visible || !cursor_moved)) {
    return {};
  }
  std::string out = begin_update;
  // A visible cursor would be seen jumping from cell to cell during the drawing.
  const bool hidden_while_drawing = redraw && was_visible;
  if (hidden_while_drawing) out += hide_cursor;
  if (!previous) {
    out += "\x1b[0m\x1b[2J";
    // The reset just sent changed the terminal's pen, so the remembered one no longer holds.
    state.pen.reset();
  }
  CellWriter writer(out, target, Pen(state.pen));
  if (redraw) draw_changes(writer, previous, next, target.mode);
  if (next.cursor_visible) {
    const int row = std::clamp(next.cursor_row, 0, screen_rows - 1);
    const int col = std::clamp(next.cursor_col, 0, screen_cols - 1);
    // Many terminals colour the cursor from the cell under it: send that cell's foreground
    // even when it is blank.
    if (visible_bits(next.at(row, col).ch, target.mode) != all_attr_bits) {
      // This leaves the cursor past the cell, so place_cursor has to come afterwards.
      writer.write(next, row, col, all_attr_bits);
    }
    writer.place_cursor(row, col);
    if (redraw || !was_visible) out += show_cursor;
  } else if ((was_visible && !hidden_while_drawing) || !previous) {
    out += hide_cursor;
  }
  out += end_update;
  // The next call starts with the pen as this output leaves it.
  state.pen = writer.pen().attr();
  return out;
}

std::string render_frame(const Frame* previous, const Frame& next, const RenderTarget& target) {
  RenderState state;
  return render_frame(previous, next, target, state);
}

// Clears the screen and centres the notice: 24 rows give row 13, and 10 spare columns start it at
// column 6.
std::string render_size_notice(int rows, int cols) {
  const std::string_view text = size_notice_text;
  const int text_cols = static_cast<int>(text.size()) - 1;  // × is two bytes, one column
  std::string out = begin_update;
  out += "\x1b[0m\x1b[2J";
  out += hide_cursor;
  const int row = std::max(rows, 1) / 2 + 1;
  const int col = std::max(cols - text_cols, 0) / 2 + 1;
  out += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
  if (cols >= text_cols) {
    out += text;
  } else {
    const std::size_t before_times = text.find('\xc3');
    // Before the × each byte is one column, so cutting there at the latest never splits its two
    // bytes. The max keeps a negative width from turning into a huge size.
    out += text.substr(0, std::min(before_times, static_cast<std::size_t>(std::max(cols, 0))));
  }
  out += end_update;
  return out;
}

}  // namespace console
