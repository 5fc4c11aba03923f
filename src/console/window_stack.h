#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/frame.h"
#include "console/window.h"

namespace console {

// The open windows, back to front, and the screen composited from them over blank cells.
//
// The front window is always the current one, and output only ever goes to it, so its cells
// are written straight through to the screen; only a change of order or shape recomposites,
// and then only the rectangle it touches. changed() tells whether any screen cell differs from
// what it was when the flag was last cleared.
class WindowStack {
 public:
  WindowStack();

  bool empty() const { return windows_.empty(); }
  std::size_t size() const { return windows_.size(); }
  const std::vector<Window>& windows() const { return windows_; }
  Window& front() { return windows_.back(); }
  const Window& front() const { return windows_.back(); }

  // Puts a window on top; it remembers the window that was current as its opener.
  void push(Window window);
  // Brings the newest window with this number to the front; false when there is none.
  bool raise_number(int number);
  // Brings the window opened with this serial to the front; false when it is gone.
  bool raise_serial(std::uint64_t serial);
  // Removes the front window; its opener, else the newest left, comes to the front.
  void pop_front();

  // Writes one interior cell of the front window, on the screen too.
  void put(int row, int col, Cell cell);
  // Shows the front window's cells of this rectangle (screen coordinates) again.
  void show_front(const Rect& area);
  // Recomposites this rectangle from all windows.
  void recomposite(const Rect& area);

  // Where the device is to show the text cursor, and whether it shows at all.
  void set_cursor(int row, int col, bool visible);

  const Frame& screen() const { return screen_; }
  bool changed() const { return changed_; }
  void clear_changed() { changed_ = false; }

 private:
  void raise_index(std::size_t index);
  void set_cell(int row, int col, Cell cell);
  void paint(const Window& window, const Rect& area);

  std::vector<Window> windows_;
  std::vector<Cell> scratch_;
  Frame screen_{};
  bool changed_ = true;
  std::uint64_t next_serial_ = 1;
};

}  // namespace console
