/*
 * Stores a window as one row-major image of cells that covers its outer rectangle, frame included.
 * Drawing code addresses the interior through cell(), while cell_at_screen() reads the same image
 * by screen position. The interior rectangle stays fixed on screen, and adding or removing the
 * frame moves only the outer one around it.
 */
#include "console/window.h"

#include <algorithm>
#include <utility>

namespace console {

namespace {

constexpr std::uint8_t top_left = 0xDA;
constexpr std::uint8_t top_right = 0xBF;
constexpr std::uint8_t bottom_left = 0xC0;
constexpr std::uint8_t bottom_right = 0xD9;
constexpr std::uint8_t horizontal = 0xC4;
constexpr std::uint8_t vertical = 0xB3;

Rect inset(const Rect& r) { return {r.row + 1, r.col + 1, r.height - 2, r.width - 2}; }
Rect outset(const Rect& r) { return {r.row - 1, r.col - 1, r.height + 2, r.width + 2}; }

}  // namespace

// A frame_attr of 0 means no frame, and the interior then fills the whole outer rectangle.
Window::Window(int number, int attr, int frame_attr, std::string title, Rect outer)
    : number_(number),
      attr_(attr),
      frame_attr_(frame_attr),
      title_(std::move(title)),
      outer_(outer),
      interior_(frame_attr != 0 ? inset(outer) : outer),
      image_(static_cast<std::size_t>(outer.height * outer.width), blank()) {
  if (framed()) draw_frame();
}

Cell& Window::image_at(int row, int col) {
  return image_[static_cast<std::size_t>(row * outer_.width + col)];
}

Cell& Window::cell(int row, int col) {
  // With a frame, cell(0, 0) is image position (1, 1); without one it is (0, 0). Nothing checks
  // the range, so callers must stay inside the interior.
  return image_at(row + interior_.row - outer_.row, col + interior_.col - outer_.col);
}

const Cell& Window::cell_at_screen(int row, int col) const {
  return image_[static_cast<std::size_t>((row - outer_.row) * outer_.width + col - outer_.col)];
}

void Window::clear() {
  for (int r = 0; r < interior_.height; ++r)
    for (int c = 0; c < interior_.width; ++c) cell(r, c) = blank();
  cursor_row = 0;
  cursor_col = 0;
}

void Window::recolor(int attr) {
  attr_ = attr;
  for (int r = 0; r < interior_.height; ++r)
    for (int c = 0; c < interior_.width; ++c) cell(r, c).attr = screen_attr(attr);
}

void Window::set_title(std::string title) {
  title_ = std::move(title);
  // The whole border is redrawn because a shorter title would otherwise leave the tail of the old
  // one.
  if (framed()) draw_frame();
}

void Window::set_frame(int frame_attr) {
  const bool was_framed = framed();
  frame_attr_ = frame_attr;
  if (was_framed == framed()) {
    if (framed()) draw_frame();
    return;
  }
  // The outer rectangle changes: carry the interior over into a new image.
  std::vector<Cell> old_image = std::move(image_);
  // cell() computes from outer_, so the old rectangle is kept to find cells in the old image.
  const Rect old_outer = outer_;
  outer_ = framed() ? outset(interior_) : interior_;
  image_.assign(static_cast<std::size_t>(outer_.height * outer_.width), blank());
  for (int r = 0; r < interior_.height; ++r) {
    for (int c = 0; c < interior_.width; ++c) {
      // When a frame is added sr equals r; when one is removed it is r + 1, past the old border.
      const int sr = interior_.row + r - old_outer.row;
      const int sc = interior_.col + c - old_outer.col;
      cell(r, c) = old_image[static_cast<std::size_t>(sr * old_outer.width + sc)];
    }
  }
  if (framed()) draw_frame();
}

void Window::scroll_up() {
  // Going from the top down, each row is read before it is overwritten.
  for (int r = 1; r < interior_.height; ++r)
    for (int c = 0; c < interior_.width; ++c) cell(r - 1, c) = cell(r, c);
  for (int c = 0; c < interior_.width; ++c) cell(interior_.height - 1, c) = blank();
}

void Window::draw_frame() {
  const std::uint8_t a = screen_attr(frame_attr_);
  const int last_row = outer_.height - 1;
  const int last_col = outer_.width - 1;
  for (int c = 1; c < last_col; ++c) {
    image_at(0, c) = {horizontal, a};
    image_at(last_row, c) = {horizontal, a};
  }
  for (int r = 1; r < last_row; ++r) {
    image_at(r, 0) = {vertical, a};
    image_at(r, last_col) = {vertical, a};
  }
  image_at(0, 0) = {top_left, a};
  image_at(0, last_col) = {top_right, a};
  image_at(last_row, 0) = {bottom_left, a};
  image_at(last_row, last_col) = {bottom_right, a};
  // The title leaves both corners free: at width 20, 5 characters start at column 7, and 30 are
  // cut to 18 starting at column 1.
  const std::size_t shown = std::min(title_.size(), static_cast<std::size_t>(outer_.width - 2));
  const int start = (outer_.width - static_cast<int>(shown)) / 2;
  for (std::size_t i = 0; i < shown; ++i)
    image_at(0, start + static_cast<int>(i)) = {static_cast<std::uint8_t>(title_[i]), a};
}

}  // namespace console
