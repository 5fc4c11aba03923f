/*
 * Keeps the open windows in one vector, the last element in front, and the composed screen in step
 * with them. Opening or raising a window paints just that window, since nothing can cover it;
 * closing one rebuilds the freed rectangle from the windows left, then raises a successor. Screen
 * cells are written through set_cell, which flags a change only on a real difference. Work on the
 * front window needs a non-empty stack.
 */
#include "console/window_stack.h"

#include <algorithm>
#include <utility>

namespace console {

namespace {

// An area wholly off the screen comes out with height or width 0, never negative, so loops over it
// do nothing and the scratch size stays valid.
Rect clip_to_screen(const Rect& r) {
  const int top = std::max(r.row, 0);
  const int left = std::max(r.col, 0);
  const int bottom = std::min(r.row + r.height, screen_rows);
  const int right = std::min(r.col + r.width, screen_cols);
  return {top, left, std::max(bottom - top, 0), std::max(right - left, 0)};
}

Rect intersect(const Rect& a, const Rect& b) {
  const int top = std::max(a.row, b.row);
  const int left = std::max(a.col, b.col);
  const int bottom = std::min(a.row + a.height, b.row + b.height);
  const int right = std::min(a.col + a.width, b.col + b.width);
  return {top, left, std::max(bottom - top, 0), std::max(right - left, 0)};
}

}  // namespace

WindowStack::WindowStack() { windows_.reserve(32); }

void WindowStack::push(Window window) {
  window.serial = next_serial_++;
  // Read before push_back, while front() is still the previous window; serials start at 1, so
  // opener 0 matches no window.
  window.opener = empty() ? 0 : front().serial;
  windows_.push_back(std::move(window));
  paint(front(), front().outer());
}

bool WindowStack::raise_number(int number) {
  std::size_t best = windows_.size();
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    if (windows_[i].number() != number) continue;
    // Several windows may share a number; the highest serial wins, wherever it lies in the stack.
    if (best == windows_.size() || windows_[i].serial > windows_[best].serial) best = i;
  }
  if (best == windows_.size()) return false;
  raise_index(best);
  return true;
}

bool WindowStack::raise_serial(std::uint64_t serial) {
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    if (windows_[i].serial != serial) continue;
    raise_index(i);
    return true;
  }
  return false;
}

void WindowStack::pop_front() {
  // Copied, because pop_back destroys the window that owns the rectangle.
  const Rect freed = front().outer();
  const std::uint64_t opener = front().opener;
  windows_.pop_back();
  // The freed area may uncover several windows, while the raise below paints only one.
  recomposite(freed);
  if (empty() || raise_serial(opener)) return;
  auto newest =
      std::max_element(windows_.begin(), windows_.end(),
                       [](const Window& a, const Window& b) { return a.serial < b.serial; });
  raise_index(static_cast<std::size_t>(newest - windows_.begin()));
}

void WindowStack::put(int row, int col, Cell cell) {
  Window& w = front();
  w.cell(row, col) = cell;
  set_cell(w.interior().row + row, w.interior().col + col, cell);
}

void WindowStack::show_front(const Rect& area) { paint(front(), area); }

void WindowStack::recomposite(const Rect& area) {
  // Composite into scratch first, so cells that end up as they were do not count as changed.
  const Rect r = clip_to_screen(area);
  scratch_.assign(static_cast<std::size_t>(r.height * r.width), Cell{});
  for (const Window& w : windows_) {
    // Later windows overwrite earlier ones, so the frontmost shows. Clipping to the outer
    // rectangle keeps cell_at_screen within its precondition.
    const Rect part = intersect(clip_to_screen(w.outer()), r);
    for (int row = part.row; row < part.row + part.height; ++row)
      for (int col = part.col; col < part.col + part.width; ++col)
        scratch_[static_cast<std::size_t>((row - r.row) * r.width + col - r.col)] =
            w.cell_at_screen(row, col);
  }
  for (int row = r.row; row < r.row + r.height; ++row)
    for (int col = r.col; col < r.col + r.width; ++col)
      set_cell(row, col, scratch_[static_cast<std::size_t>((row - r.row) * r.width + col - r.col)]);
}

void WindowStack::raise_index(std::size_t index) {
  if (index + 1 != windows_.size()) {
    auto it = windows_.begin() + static_cast<std::ptrdiff_t>(index);
    // Keeps the order of the others: raising index 1 of A B C D gives A C D B.
    std::rotate(it, it + 1, windows_.end());
  }
  paint(front(), front().outer());
}

void WindowStack::set_cursor(int row, int col, bool visible) {
  if (screen_.cursor_row == row && screen_.cursor_col == col && screen_.cursor_visible == visible)
    return;
  screen_.cursor_row = row;
  screen_.cursor_col = col;
  screen_.cursor_visible = visible;
  changed_ = true;
}

void WindowStack::set_cell(int row, int col, Cell cell) {
  Cell& target = screen_.at(row, col);
  if (target == cell) return;
  target = cell;
  changed_ = true;
}

// Ignores windows lying above, so callers pass the front one.
void WindowStack::paint(const Window& window, const Rect& area) {
  const Rect r = clip_to_screen(intersect(window.outer(), area));
  for (int row = r.row; row < r.row + r.height; ++row)
    for (int col = r.col; col < r.col + r.width; ++col)
      set_cell(row, col, window.cell_at_screen(row, col));
}

}  // namespace console
