#include "vt/renderer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "vt/cp437.h"
#include "vt/legacy_glyphs.h"
#include "vt/sgr_pen.h"

namespace vt {
using console::Cell;
using console::Frame;
using console::screen_cols;
using console::screen_rows;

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
  return Move().csi(to - from, 'B');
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
        watched_(watched),
        graphics_in_g1_(state.graphics_in_g1),
        line_ends_at_screen_(target.terminal_cols == target.origin_col + screen_cols),
        screen_ends_at_screen_(line_ends_at_screen_ && target.origin_col == 0 &&
                               target.terminal_rows == target.origin_row + screen_rows) {}

  void write(const Frame& frame, int row, int col, int bits) {
    write(frame, row, col, frame.at(row, col), bits);
  }
  // Sends `sent` for the frame's cell: the same character, its colours as `bits` say.
  void write(const Frame& frame, int row, int col, const Cell& sent, int bits) {
    move_to(frame, row, col, &sent, bits);
    put(row, col, sent, bits);
  }
  bool shows(const Cell& cell) const { return pen_.shows(cell, target_.mode); }

  // Erasing: ECH for `count` cells from (row, col), or EL to the end of the line, or ED to
  // the end of the screen, in the background of the frame's cell there. The cursor stays.
  enum class Erase { cells, line, screen };
  bool can_erase(Erase what) const {
    return target_.background_erase &&
           (what == Erase::cells ||
            (what == Erase::line ? line_ends_at_screen_ : screen_ends_at_screen_));
  }
  // Bytes erasing costs, the pen change included.
  std::size_t erase_cost(const Cell& blank, Erase what, int count) const {
    const std::size_t pen = pen_.erase_change_cost((blank.attr >> 4) & 7, target_.mode);
    return pen + (what == Erase::cells ? Move().csi(count, 'X').size() : 3);
  }
  // Runs of cells and lines are erased at the end of the frame, those of one background
  // together, so that the pen changes once for them all rather than back and forth.
  void erase(const Frame& frame, int row, int col, Erase what, int count) {
    const int background = (frame.at(row, col).attr >> 4) & 7;
    // Where the pen erases in this background already, at once, from where the cursor is.
    if (what != Erase::screen && !pen_.erases_with(background) &&
        deferred_count_ < deferred_.size()) {
      deferred_[deferred_count_++] = {row, col, what, count, background};
      return;
    }
    erase_now(frame, row, col, what, count, background);
  }
  void finish_erasing(const Frame& frame) {
    const auto runs = std::span(deferred_.data(), deferred_count_);
    // The pen's own background first, then in the order they came.
    const auto first = std::find_if(runs.begin(), runs.end(), [&](const Deferred& run) {
      return pen_.erases_with(run.background);
    });
    if (first != runs.end()) std::rotate(runs.begin(), first, runs.end());
    // Each background's place is where it first comes, taken before the sort moves anything.
    std::array<std::size_t, 8> group{};
    group.fill(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      auto& place = group[static_cast<std::size_t>(runs[i].background)];
      place = std::min(place, i);
    }
    std::stable_sort(runs.begin(), runs.end(), [&](const Deferred& a, const Deferred& b) {
      return group[static_cast<std::size_t>(a.background)] <
             group[static_cast<std::size_t>(b.background)];
    });
    for (const Deferred& run : runs) {
      erase_now(frame, run.row, run.col, run.what, run.count, run.background);
    }
    deferred_count_ = 0;
  }

 private:
  struct Deferred {
    int row, col;
    Erase what;
    int count;
    int background;
  };
  void erase_now(const Frame& frame, int row, int col, Erase what, int count, int background) {
    move_to(frame, row, col);
    pen_.change_for_erase(out_, background, target_.mode);
    switch (what) {
      case Erase::cells: out_ += Move().csi(count, 'X').bytes(); break;
      case Erase::line: out_ += "\x1b[K"; break;
      case Erase::screen: out_ += "\x1b[J"; break;
    }
    const bool watched_erased =
        what == Erase::screen ? row < watched_.row || (row == watched_.row && col <= watched_.col)
                              : row == watched_.row && col <= watched_.col &&
                                    (what == Erase::line || watched_.col < col + count);
    if (watched_erased) wrote_watched_ = true;
  }

 public:
  // Bytes the cells [col, end) of a row cost when written, the pen change included.
  std::size_t write_cost(const Frame& frame, int row, int col, int end) const {
    const Cell& first = frame.at(row, col);
    std::size_t cost =
        pen_.change_cost(first.attr, visible_bits(first, target_.mode), target_.mode);
    bool graphics_on = graphics_on_;
    for (int c = col; c < end; ++c)
      cost += glyph_cost(drawn_char(frame.at(row, c), target_.mode), graphics_on);
    return cost;
  }

  void place_cursor(const Frame& frame, int row, int col) { move_to(frame, row, col); }

  // Whether the watched cell was written since the writer was made.
  bool wrote_watched() const { return wrote_watched_; }

  RenderState state() const { return {pen_.state(), row_, col_, graphics_in_g1_}; }

  // A frame leaves ASCII shifted in, as it found it.
  void finish() {
    if (graphics_on_) out_ += legacy_glyphs::shift_in;
    graphics_on_ = false;
  }

 private:
  // Next cell: nothing. Further along the row: rewriting the cells in between when that is
  // shorter and needs no colour change. Else the shortest move.
  // The pen that `sent` is written with, where it is known, may show the cells in between
  // where the pen now does not: it is changed a little earlier then.
  void move_to(const Frame& frame, int row, int col, const Cell* sent = nullptr, int bits = 0) {
    const int to_row = target_.origin_row + row;
    const int to_col = target_.origin_col + col;
    if (to_row == row_ && to_col == col_) return;
    const Move move = cheapest_move(row_, col_, to_row, to_col);
    // The cells in between are the screen's only where the cursor is on the screen.
    if (to_row == row_ && col_ >= target_.origin_col && to_col > col_) {
      bool cheaper = gap_is_cheaper(pen_, frame, row, col, move.size());
      if (!cheaper && sent) {
        Pen next = pen_;
        std::string ignored;
        next.change(ignored, sent->attr, bits, target_.mode);
        cheaper = gap_is_cheaper(next, frame, row, col, move.size());
        if (cheaper) pen_.change(out_, sent->attr, bits, target_.mode);
      }
      if (cheaper) {
        for (int c = col_ - target_.origin_col; c < col; ++c) {
          put(row, c, frame.at(row, c), visible_bits(frame.at(row, c), target_.mode));
        }
        return;
      }
    }
    out_ += move.bytes();
    row_ = to_row;
    col_ = to_col;
  }

  bool gap_is_cheaper(const Pen& pen, const Frame& frame, int row, int col,
                      std::size_t move_cost) const {
    std::size_t cost = 0;
    bool graphics_on = graphics_on_;
    for (int c = col_ - target_.origin_col; c < col; ++c) {
      const Cell& cell = frame.at(row, c);
      if (!pen.shows(cell, target_.mode)) return false;
      cost += glyph_cost(drawn_char(cell, target_.mode), graphics_on);
      if (cost >= move_cost) return false;
    }
    return true;
  }

  // Bytes a character costs, its shift included.
  std::size_t glyph_cost(std::uint8_t ch, bool& graphics_on) const {
    if (target_.charset == Charset::utf8) return static_cast<std::size_t>(cp437::utf8_length(ch));
    if (!legacy_glyphs::needs_switch(ch, graphics_on)) return 1;
    graphics_on = !graphics_on;
    return 2;
  }

  void put(int row, int col, const Cell& cell, int bits) {
    pen_.change(out_, cell.attr, bits, target_.mode);
    const std::uint8_t ch = drawn_char(cell, target_.mode);
    if (target_.charset == Charset::utf8) {
      cp437::append_utf8(out_, ch);
    } else {
      if (!graphics_in_g1_ && legacy_glyphs::needs_switch(ch, graphics_on_)) {
        out_ += legacy_glyphs::designate_graphics_g1;
        graphics_in_g1_ = true;
      }
      legacy_glyphs::append(out_, ch, graphics_on_);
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
  std::array<Deferred, 32> deferred_{};
  std::size_t deferred_count_ = 0;
  bool graphics_in_g1_;
  bool graphics_on_ = false;  // G1, the line-drawing set, is shifted in
  const bool line_ends_at_screen_;
  const bool screen_ends_at_screen_;
};

inline bool looks_same(const Cell& a, const Cell& b, ColorMode mode) {
  if (a.ch == b.ch && a.attr == b.attr) return true;
  const Cell drawn{drawn_char(a, mode), a.attr};
  return drawn.ch == drawn_char(b, mode) && ((a.attr ^ b.attr) & visible_bits(drawn, mode)) == 0;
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
  const Cell& cell_there = next.at(row, col);
  Cell blank{drawn_char(cell_there, mode), cell_there.attr};  // before its colours change
  const int shown = visible_bits(blank, mode);
  for (int c = col + 1; c < screen_cols && to_write(previous, next, row, c, mode); ++c) {
    const Cell& cell = next.at(row, c);
    if ((cell.attr ^ blank.attr) & shown) return std::nullopt;
    if (visible_bits(cell, mode) == all_attr_bits) {
      blank.attr = static_cast<std::uint8_t>((blank.attr & shown) | (cell.attr & ~shown));
      return blank;
    }
  }
  return std::nullopt;
}

// A cell an erase leaves as it should be: a space in its background, without blink where
// blink shows.
bool erasable(const Cell& cell, ColorMode mode) {
  const std::uint8_t ch = drawn_char(cell, mode);
  return (ch == ' ' || ch == 0) && (visible_bits(cell, mode) & 0x80 & cell.attr) == 0;
}

bool erases_alike(const Cell& a, const Cell& b, ColorMode mode) {
  return erasable(b, mode) && ((a.attr ^ b.attr) & 0x70) == 0;
}

// Where the screen ends in cells that one erase leaves right: the index from which every cell
// is erasable in the last cell's background, or the screen's size.
int erasable_tail(const Frame& next, ColorMode mode) {
  constexpr int cells = screen_rows * screen_cols;
  const Cell& last = next.cells[cells - 1];
  if (!erasable(last, mode)) return cells;
  int from = cells - 1;
  while (from > 0 && erases_alike(last, next.cells[static_cast<std::size_t>(from - 1)], mode)) {
    --from;
  }
  return from;
}

// Erases what is left of the screen from (row, col) where that is cheaper than writing it.
bool erased_the_rest(CellWriter& writer, const Frame* previous, const Frame& next, int row, int col,
                     ColorMode mode) {
  using Erase = CellWriter::Erase;
  std::size_t written = 0;  // a byte a cell is the least they cost
  const std::size_t cost = writer.erase_cost(next.at(row, col), Erase::screen, 0);
  for (int r = row, c = col; r < screen_rows && written <= cost; ++r, c = 0) {
    for (; c < screen_cols; ++c) written += to_write(previous, next, r, c, mode) ? 1 : 0;
  }
  if (written <= cost) return false;
  writer.erase(next, row, col, Erase::screen, 0);
  return true;
}

// Erases the run of blanks that starts at (row, col) where that is cheaper than writing the
// cells of it that change; returns the last column dealt with, or -1.
int erased_run(CellWriter& writer, const Frame* previous, const Frame& next, int row, int col,
               ColorMode mode) {
  using Erase = CellWriter::Erase;
  const Cell& blank = next.at(row, col);
  int end = col + 1;
  while (end < screen_cols && erases_alike(blank, next.at(row, end), mode)) ++end;
  int last = col;  // the last cell of the run to change
  for (int c = end - 1; c > col; --c) {
    if (to_write(previous, next, row, c, mode)) {
      last = c;
      break;
    }
  }
  // Three cells cost no more written than the shortest erase.
  if (last + 1 - col <= 3) return -1;
  const bool to_line_end = end == screen_cols && writer.can_erase(Erase::line);
  const Erase what = to_line_end ? Erase::line : Erase::cells;
  std::size_t cost = writer.erase_cost(blank, what, last + 1 - col);
  // Written, the cells leave the cursor after them, where the next change may be.
  if (last + 1 == end && end < screen_cols && to_write(previous, next, row, end, mode)) {
    cost += 4;
  }
  if (cost >= writer.write_cost(next, row, col, last + 1)) return -1;
  writer.erase(next, row, col, what, last + 1 - col);
  return to_line_end ? screen_cols - 1 : last;
}

void draw_changes(CellWriter& writer, const Frame* previous, const Frame& next, ColorMode mode) {
  using Erase = CellWriter::Erase;
  const bool erase = writer.can_erase(Erase::cells);
  const int tail =
      writer.can_erase(Erase::screen) ? erasable_tail(next, mode) : screen_rows * screen_cols;
  for (int row = 0; row < screen_rows; ++row) {
    if (previous && same_row(*previous, next, row)) continue;
    for (int col = 0; col < screen_cols; ++col) {
      if (previous && looks_same(previous->at(row, col), next.at(row, col), mode)) continue;
      const Cell& cell = next.at(row, col);
      if (erase && erasable(cell, mode)) {
        if (row * screen_cols + col >= tail &&
            erased_the_rest(writer, previous, next, row, col, mode)) {
          return;
        }
        const int last = erased_run(writer, previous, next, row, col, mode);
        if (last >= 0) {
          col = last;
          continue;
        }
      }
      const int bits = visible_bits(cell, mode);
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
  if (visible_bits(next.at(spot.row, spot.col), mode) == all_attr_bits) return false;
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
  std::string out = target.sync_updates ? begin_update : "";
  // A whole frame is drawn with the cursor hidden, whatever the terminal showed before.
  if (!previous || (was_visible && !next.cursor_visible)) out += hide_cursor;
  if (!previous) {
    out += "\x1b[0m\x1b[2J\x1b[r";
    state = {};
  }
  CellWriter writer(out, target, state, cursor_spot(next));
  if (redraw) draw_changes(writer, previous, next, target.mode);
  writer.finish_erasing(next);
  if (next.cursor_visible) {
    place_cursor(writer, previous, next, target.mode);
    if (!was_visible) out += show_cursor;
  }
  writer.finish();
  if (target.sync_updates) out += end_update;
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
