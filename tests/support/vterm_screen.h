#pragma once

// libvterm as an oracle: a terminal emulator in memory that the tests feed bytes to and then
// ask what each cell shows.
#include <vterm.h>

#include <string>
#include <string_view>

#include "support/pty_process.h"

namespace testing_support {

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

class VtermScreen {
 public:
  VtermScreen(int rows, int cols, PlainCells plain = PlainCells::emulator_default);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int cols);

  // Rows and columns from 0.
  VTermScreenCell cell(int row, int col) const;
  // The cell's character; a blank as a space.
  char32_t ch(int row, int col) const;
  Rgb rgb(VTermColor colour) const;
  // The colours shown: reverse video swaps them.
  Rgb foreground(int row, int col) const {
    const VTermScreenCell c = cell(row, col);
    return rgb(c.attrs.reverse ? c.bg : c.fg);
  }
  Rgb background(int row, int col) const {
    const VTermScreenCell c = cell(row, col);
    return rgb(c.attrs.reverse ? c.fg : c.bg);
  }

  // A row's characters as UTF-8, blanks as spaces.
  std::string text(int row, int col = 0, int length = -1) const;
  std::string all_text() const;

  VTermPos cursor() const;
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alternate_screen_; }
  // What the program asked the terminal to report of the mouse (VTERM_PROP_MOUSE_*).
  int mouse_mode() const { return mouse_mode_; }
  int lines_scrolled() const { return lines_scrolled_; }

  // The terminal's answers to queries, and the bytes of keys typed with type_key.
  std::string take_output();
  // Keys as libvterm itself encodes them.
  void type_key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void type_char(char32_t c, VTermModifier mod = VTERM_MOD_NONE);
  // A press and release of a mouse button (1 the primary one, 3 the other, 4 and 5 the
  // wheel) on a cell, as libvterm reports them in the form the program asked for (nothing
  // while reporting is off); the bytes come out of take_output.
  void click(int row, int col, int button = 1, VTermModifier mod = VTERM_MOD_NONE);

 private:
  static int on_termprop(VTermProp prop, VTermValue* value, void* user);
  static int on_scroll(int cols, const VTermScreenCell* cells, void* user);

  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  bool alternate_screen_ = false;
  int mouse_mode_ = VTERM_PROP_MOUSE_NONE;
  int lines_scrolled_ = 0;
};

}  // namespace testing_support
