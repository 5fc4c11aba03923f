#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/frame.h"

namespace console {

// A rectangle of screen cells; it may reach past the screen when a frame grows around an
// interior that touches the screen's edge.
struct Rect {
  int row = 0;
  int col = 0;
  int height = 0;
  int width = 0;

  bool contains(int r, int c) const {
    return r >= row && r < row + height && c >= col && c < col + width;
  }
  bool on_screen() const {
    return row >= 0 && col >= 0 && height > 0 && width > 0 && row + height <= screen_rows &&
           col + width <= screen_cols;
  }
};

// The byte a program's attribute puts on the screen.
inline std::uint8_t screen_attr(int attr) { return static_cast<std::uint8_t>(attr & 0xFF); }

// One text window: its attributes, title, outer rectangle, cursor and its own image of the
// outer rectangle. The interior, its contents and its cursor stay put whatever the frame does.
class Window {
 public:
  Window(int number, int attr, int frame_attr, std::string title, Rect outer);

  int number() const { return number_; }
  int attr() const { return attr_; }
  int frame_attr() const { return frame_attr_; }
  const std::string& title() const { return title_; }
  bool framed() const { return frame_attr_ != 0; }
  const Rect& outer() const { return outer_; }
  const Rect& interior() const { return interior_; }

  // Interior coordinates.
  Cell& cell(int row, int col);
  // Screen coordinates; the cell must lie in the outer rectangle.
  const Cell& cell_at_screen(int row, int col) const;
  Cell blank() const { return Cell{' ', screen_attr(attr_)}; }

  void clear();
  void recolor(int attr);
  void set_title(std::string title);
  // Drops, grows or redraws the frame; the interior keeps its place and contents.
  void set_frame(int frame_attr);
  // Moves every interior row up by one; the bottom row comes in blank.
  void scroll_up();

  int cursor_row = 0;
  int cursor_col = 0;
  std::uint64_t serial = 0;  // order of opening, newest highest
  std::uint64_t opener = 0;  // serial of the window current when this one opened, 0 for none

 private:
  Cell& image_at(int row, int col);  // outer-relative
  void draw_frame();

  int number_;
  int attr_;
  int frame_attr_;
  std::string title_;
  Rect outer_;
  Rect interior_;
  std::vector<Cell> image_;
};

}  // namespace console
