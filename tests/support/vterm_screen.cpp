/*
 * Runs a libvterm terminal in memory and reads back what it shows. Bytes given to feed change
 * libvterm's cells, which the text methods turn into characters, while mode changes and scrolled
 * lines reach members through two static callbacks. Query replies, typed keys and clicks gather in
 * libvterm until take_output drains them.
 */
#include "support/vterm_screen.h"

namespace testing_support {
namespace {

// Kept apart from the game's own encoder, so that a fault there cannot hide itself here.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
    return;
  }
  // tail counts the continuation bytes, six bits each; the lead byte takes the bits left over.
  // U+2588 has two: 0xE0 | 2, then 0x96 and 0x88.
  const int tail = cp < 0x800 ? 1 : cp < 0x10000 ? 2 : 3;
  const unsigned lead_marks[] = {0, 0xC0, 0xE0, 0xF0};
  out += static_cast<char>(lead_marks[tail] | (cp >> (6 * tail)));
  for (int shift = 6 * (tail - 1); shift >= 0; shift -= 6) {
    out += static_cast<char>(0x80 | ((cp >> shift) & 0x3F));
  }
}

void set_pc_plain_colours(VTerm* vt) {
  VTermColor grey;
  VTermColor black;
  vterm_color_rgb(&grey, 0xAA, 0xAA, 0xAA);
  vterm_color_rgb(&black, 0, 0, 0);
  vterm_state_set_default_colors(vterm_obtain_state(vt), &grey, &black);
}

}  // namespace

VtermScreen::VtermScreen(int rows, int cols, PlainCells plain)
    : rows_(rows), cols_(cols), vt_(vterm_new(rows, cols)) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  callbacks_.settermprop = &VtermScreen::on_termprop;
  callbacks_.sb_pushline = &VtermScreen::on_scroll;
  // libvterm keeps both pointers, so callbacks_ has to live as long as vt_ and the object cannot
  // move.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_enable_altscreen(screen_, 1);
  if (plain == PlainCells::pc_grey_on_black) set_pc_plain_colours(vt_);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void VtermScreen::resize(int rows, int cols) {
  // text and all_text take their bounds from these, so they must follow the emulator's size.
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

VTermScreenCell VtermScreen::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
  return c;
}

char32_t VtermScreen::ch(int row, int col) const {
  const VTermScreenCell c = cell(row, col);
  return c.chars[0] == 0 ? U' ' : c.chars[0];
}

// Takes its own copy because libvterm converts in place, turning an indexed colour into its
// palette entry.
Rgb VtermScreen::rgb(VTermColor colour) const {
  vterm_screen_convert_color_to_rgb(screen_, &colour);
  return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

std::string VtermScreen::text(int row, int col, int length) const {
  std::string out;
  // A negative length runs to the end of the row. A longer one is cut there: col 78 with length 5
  // on 80 columns gives two characters.
  const int end = length < 0 ? cols_ : col + length;
  for (int c = col; c < end && c < cols_; ++c) append_utf8(out, ch(row, c));
  return out;
}

std::string VtermScreen::all_text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) out += text(r) + "\n";
  return out;
}

VTermPos VtermScreen::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos;
}

std::string VtermScreen::take_output() {
  std::string out;
  char buffer[256];
  std::size_t n;
  while ((n = vterm_output_read(vt_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  return out;
}

void VtermScreen::type_key(VTermKey key, VTermModifier mod) { vterm_keyboard_key(vt_, key, mod); }

void VtermScreen::type_char(char32_t c, VTermModifier mod) { vterm_keyboard_unichar(vt_, c, mod); }

void VtermScreen::click(int row, int col, int button, VTermModifier mod) {
  // The button calls carry no position; libvterm reports them at the cell last moved to.
  vterm_mouse_move(vt_, row, col, mod);
  vterm_mouse_button(vt_, button, true, mod);
  vterm_mouse_button(vt_, button, false, mod);
}

int VtermScreen::on_termprop(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean;
  if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean;
  if (prop == VTERM_PROP_MOUSE) self->mouse_mode_ = value->number;
  return 1;
}

// Called for a line pushed off the top into scrollback; only the count is kept.
int VtermScreen::on_scroll(int, const VTermScreenCell*, void* user) {
  ++static_cast<VtermScreen*>(user)->lines_scrolled_;
  return 1;
}

}  // namespace testing_support
