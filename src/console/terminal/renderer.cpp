#include "console/terminal/renderer.h"

#include <algorithm>
#include <optional>

#include "console/terminal/cp437.h"

namespace console {
namespace {

constexpr const char* begin_update = "\x1b[?2026h";
constexpr const char* end_update = "\x1b[?2026l";
constexpr const char* hide_cursor = "\x1b[?25l";
constexpr const char* show_cursor = "\x1b[?25h";

int decimal_digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// Writes cells while tracking where the terminal's cursor is and which attribute its pen has.
class CellWriter {
 public:
  CellWriter(std::string& out, const RenderTarget& target) : out_(out), target_(target) {}

  void write(const Frame& frame, int row, int col) {
    move_to(&frame, row, col);
    put(frame.at(row, col));
  }

  void place_cursor(int row, int col) { move_to(nullptr, row, col); }

 private:
  // Next cell: nothing. Same row: CSI nG, or rewriting the cells in between when that is
  // shorter and needs no colour change. Else CSI r;cH.
  void move_to(const Frame* frame, int row, int col) {
    if (row == row_ && col == col_) return;
    const int terminal_col = target_.origin_col + col + 1;
    if (row == row_ && col_ >= 0) {
      if (frame && col > col_ && gap_is_cheaper(*frame, row, col, 3 + decimal_digits(terminal_col))) {
        while (col_ < col) put(frame->at(row, col_));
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
      if (!pen_ || cell.attr != *pen_) return false;
      cost += cp437::utf8_length(cell.ch);
      if (cost >= move_cost) return false;
    }
    return true;
  }

  void put(const Cell& cell) {
    set_pen(cell.attr);
    cp437::append_utf8(out_, cell.ch);
    ++col_;
    if (col_ >= screen_cols) col_ = -1;  // the cursor sticks on the last column
  }

  void set_pen(std::uint8_t attr) {
    if (pen_ == attr) return;
    std::string params;
    const int changed = pen_ ? (*pen_ ^ attr) : 0xFF;
    if (!pen_) params = "0;";
    append_color_changes(params, attr, changed);
    if ((changed & 0x80) && (pen_ || (attr & 0x80))) params += (attr & 0x80) ? "5;" : "25;";
    params.pop_back();
    out_ += "\x1b[" + params + "m";
    pen_ = attr;
  }

  void append_color_changes(std::string& params, std::uint8_t attr, int changed) const {
    const int fg = attr & 0x0F;
    const bool linux_console = target_.mode == ColorMode::linux_console;
    if (changed & (linux_console ? 0x07 : 0x0F)) {
      append_foreground(params, fg, target_.mode);
      params += ';';
    }
    if (linux_console && (changed & 0x08) && (pen_ || (fg & 8))) params += (fg & 8) ? "1;" : "22;";
    if (changed & 0x70) {
      append_background(params, (attr >> 4) & 7, target_.mode);
      params += ';';
    }
  }

  std::string& out_;
  const RenderTarget& target_;
  int row_ = -1;  // -1: not known
  int col_ = -1;
  std::optional<std::uint8_t> pen_;
};

void draw_changes(CellWriter& writer, const Frame* previous, const Frame& next) {
  for (int row = 0; row < screen_rows; ++row) {
    for (int col = 0; col < screen_cols; ++col) {
      if (previous && previous->at(row, col) == next.at(row, col)) continue;
      writer.write(next, row, col);
    }
  }
}

bool cells_differ(const Frame* previous, const Frame& next) {
  return !previous || previous->cells != next.cells;
}

}  // namespace

std::string render_frame(const Frame* previous, const Frame& next, const RenderTarget& target) {
  const bool redraw = cells_differ(previous, next);
  const bool was_visible = previous && previous->cursor_visible;
  const bool cursor_moved = !previous || previous->cursor_row != next.cursor_row ||
                            previous->cursor_col != next.cursor_col;
  if (!redraw && was_visible == next.cursor_visible && (!next.cursor_visible || !cursor_moved)) {
    return {};
  }
  std::string out = begin_update;
  const bool hidden_while_drawing = redraw && was_visible;
  if (hidden_while_drawing) out += hide_cursor;
  if (!previous) out += "\x1b[0m\x1b[2J";
  CellWriter writer(out, target);
  if (redraw) draw_changes(writer, previous, next);
  if (next.cursor_visible) {
    writer.place_cursor(std::clamp(next.cursor_row, 0, screen_rows - 1),
                        std::clamp(next.cursor_col, 0, screen_cols - 1));
    if (redraw || !was_visible) out += show_cursor;
  } else if ((was_visible && !hidden_while_drawing) || !previous) {
    out += hide_cursor;
  }
  out += end_update;
  return out;
}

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
    out += text.substr(0, std::min(before_times, static_cast<std::size_t>(std::max(cols, 0))));
  }
  out += end_update;
  return out;
}

}  // namespace console
