/*
 * Runs a libvterm terminal in memory and reads back what it shows. Bytes go in through feed(),
 * which updates the screen that cell(), ch() and the text functions read. Cursor visibility, the
 * alternate screen flag and the scroll count arrive by callback while input is processed, and the
 * getters return the last value seen. Replies and typed keys collect in libvterm until
 * take_output() drains them.
 */
#pragma once

// libvterm as an oracle: a terminal emulator in memory that the tests feed bytes to and then
// ask what each cell shows.
#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal_testing {

struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Not copyable: the object owns vt_, and the library holds pointers to callbacks_ and to the
// object itself, so it must also stay at one address.
class VtermScreen {
 public:
  VtermScreen(int rows, int cols) : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &VtermScreen::on_termprop;
    callbacks_.sb_pushline = &VtermScreen::on_scroll;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    // Without this the screen has no second buffer, and a program's switch to the alternate screen
    // is refused.
    vterm_screen_enable_altscreen(screen_, 1);
    // Comes after the callbacks are set, so the properties that the reset announces reach
    // on_termprop.
    vterm_screen_reset(screen_, 1);
  }
  ~VtermScreen() { vterm_free(vt_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }

  void resize(int rows, int cols) {
    // text() and all_text() take their bounds from these copies, so they must change together with
    // the terminal.
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
  }

  VTermScreenCell cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
  }
  char32_t ch(int row, int col) const {
    const VTermScreenCell c = cell(row, col);
    // A cell never written holds 0 and reads as a space. Combining marks sit in later entries of
    // chars and are left out.
    return c.chars[0] == 0 ? U' ' : c.chars[0];
  }
  // Takes the colour by value because the conversion overwrites it in place, turning a palette
  // index or default colour into RGB.
  Rgb rgb(VTermColor colour) const {
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
  }

  // A row's characters as UTF-8, blanks as spaces.
  std::string text(int row, int col = 0, int length = -1) const {
    std::string out;
    // A negative length means up to the right edge. With 80 columns, col 78 and length 5 give end
    // 83, but the loop stops at 80 and returns two cells.
    const int end = length < 0 ? cols_ : col + length;
    for (int c = col; c < end && c < cols_; ++c) append_utf8(out, ch(row, c));
    return out;
  }
  std::string all_text() const {
    std::string out;
    for (int r = 0; r < rows_; ++r) out += text(r) + "\n";
    return out;
  }

  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool cursor_visible() const { return cursor_visible_; }
  bool alternate_screen() const { return alternate_screen_; }
  int lines_scrolled() const { return lines_scrolled_; }

  // The terminal's answers to queries, and the bytes of keys typed with type_key.
  std::string take_output() {
    std::string out;
    char buffer[256];
    // Reads until nothing is left: 300 waiting bytes come as 256, then 44, then 0. A second call
    // returns an empty string unless more was produced.
    std::size_t n;
    while ((n = vterm_output_read(vt_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
    return out;
  }
  void type_key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) { vterm_keyboard_key(vt_, key, mod); }
  void type_char(char32_t c, VTermModifier mod = VTERM_MOD_NONE) {
    vterm_keyboard_unichar(vt_, c, mod);
  }

  static void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // U+2500 gives 0xE0|2, 0x80|0x14 and 0x80|0, the bytes E2 94 80.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

 private:
  static int on_termprop(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtermScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean;
    return 1;
  }
  // Called once for each line pushed off the top into scrollback. The count runs from
  // construction, so a test compares it before and after.
  static int on_scroll(int, const VTermScreenCell*, void* user) {
    ++static_cast<VtermScreen*>(user)->lines_scrolled_;
    return 1;
  }

  int rows_;
  int cols_;
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
  bool alternate_screen_ = false;
  int lines_scrolled_ = 0;
};

}  // namespace terminal_testing
