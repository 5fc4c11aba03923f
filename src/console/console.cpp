/*
 * Keeps a stack of text windows and carries out each edit on the front one, updating both its own
 * image and the composited screen. The device sees none of this until a present, which comes
 * before a key wait, before a tone or on request. Edits made with no window open do nothing.
 * Extended keys are split over two calls of wait_key, with the second half held in the shared
 * state in between.
 */
#include "console/console.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "console/console_state.h"
#include "console/device.h"
#include "console/pc_timer.h"

namespace console {

namespace {

bool fits_frame(int frame_attr, const Rect& outer) {
  // A framed 2 x 10 rectangle is refused, while an unframed 1 x 1 passes. The cursor clamps below
  // rely on an interior of at least one cell.
  const int least = frame_attr != 0 ? 3 : 1;  // a frame needs room for at least one interior cell
  return outer.height >= least && outer.width >= least;
}

}  // namespace

bool Console::Impl::open(int number, int attr, int frame_attr, std::string_view title,
                         const Rect& outer) {
  // Tested with >= because the palette pushes its window without coming through here and can take
  // the stack past the limit.
  if (stack.size() >= static_cast<std::size_t>(max_windows)) return false;
  if (!outer.on_screen() || !fits_frame(frame_attr, outer)) return false;
  stack.push(Window(number, attr, frame_attr, std::string(title), outer));
  return true;
}

// Needs an open window, which put_text checks first. The cursor may come to rest at column width,
// one past the last cell, and characters are then dropped until it is moved.
void Console::Impl::put_char(std::uint8_t ch) {
  Window& w = stack.front();
  if (w.cursor_col >= w.interior().width) return;  // past the right edge: dropped
  stack.put(w.cursor_row, w.cursor_col, Cell{ch, screen_attr(w.attr())});
  ++w.cursor_col;
}

void Console::Impl::put_text(std::string_view text) {
  if (stack.empty()) return;
  Window& w = stack.front();
  for (char c : text) {
    if (c != '\t') {
      put_char(static_cast<std::uint8_t>(c));
      continue;
    }
    // From column 5 the stop is 8, from column 8 it is 16. In an interior 10 wide the second stop
    // is cut to 10; without that the loop would never end, since put_char does not advance at the
    // edge.
    const int stop = std::min((w.cursor_col / 8 + 1) * 8, w.interior().width);
    while (w.cursor_col < stop) put_char(' ');
  }
}

void Console::Impl::present(CursorView view) {
  if (!stack.empty()) {
    const Window& w = stack.front();
    // After a full line of 20 characters in a 20-wide interior the cursor column is 20, so it is
    // shown on column 19.
    const int col = std::min(w.cursor_col, w.interior().width - 1);
    stack.set_cursor(w.interior().row + w.cursor_row, w.interior().col + col,
                     view == CursorView::as_set && cursor_shown);
  } else {
    stack.set_cursor(0, 0, false);
  }
  if (!stack.changed()) return;
  stack.clear_changed();
  device.present(stack.screen());
}

KeyEvent Console::Impl::wait_key(CursorView view) {
  present(view);
  return device.read_key();
}

// Defined here, where Impl is complete.
Console::Console(Device& device) : impl_(std::make_unique<Impl>(device)) {}
Console::~Console() = default;

bool Console::open_window(int number, WindowColors colors, std::string_view title, Rect outer) {
  if (number < 1 || number > 127) return false;
  return impl_->open(number, colors.attr, colors.frame_attr, title, outer);
}

bool Console::select_window(int number) { return impl_->stack.raise_number(number); }

bool Console::close_window() {
  if (impl_->stack.empty()) return false;
  impl_->stack.pop_front();
  return true;
}

void Console::clear_window() {
  if (impl_->stack.empty()) return;
  impl_->stack.front().clear();
  impl_->stack.show_front(impl_->stack.front().interior());
}

void Console::recolor_window(int attr) {
  if (impl_->stack.empty()) return;
  impl_->stack.front().recolor(attr);
  impl_->stack.show_front(impl_->stack.front().interior());
}

void Console::frame_window(int frame_attr) {
  if (impl_->stack.empty()) return;
  Window& w = impl_->stack.front();
  // Taken before set_frame, because dropping the frame shrinks the outer rectangle and the cells
  // of the old ring must still be recomposited to uncover what lies behind them.
  const Rect before = w.outer();
  w.set_frame(frame_attr);
  if (w.framed()) {
    impl_->stack.show_front(w.outer());
  } else {
    impl_->stack.recomposite(before);
  }
}

WindowInfo Console::query_window() const {
  if (impl_->stack.empty()) return {};
  const Window& w = impl_->stack.front();
  const Rect& r = w.outer();
  return {w.number(), w.attr(), w.frame_attr(), w.title(), r.row, r.col, r.height, r.width};
}

void Console::move_cursor(int row, int col) {
  if (impl_->stack.empty()) return;
  Window& w = impl_->stack.front();
  // Positions outside are pulled in: (30, -2) in a 10-row interior becomes (9, 0).
  w.cursor_row = std::clamp(row, 0, w.interior().height - 1);
  w.cursor_col = std::clamp(col, 0, w.interior().width - 1);
}

void Console::put_text(std::string_view text) { impl_->put_text(text); }

void Console::put_number(int value) { impl_->put_text(std::to_string(value)); }

void Console::put_newline() {
  if (impl_->stack.empty()) return;
  Window& w = impl_->stack.front();
  w.cursor_col = 0;
  if (w.cursor_row + 1 < w.interior().height) {
    ++w.cursor_row;
    return;
  }
  // On the last row the text moves up and the cursor row stays.
  w.scroll_up();
  impl_->stack.show_front(w.interior());
}

// Changes only attributes, keeping the characters and the cursor. The field is clipped at the
// right edge, and a length of 0 or less paints nothing.
void Console::paint_field(int row, int col, int length, int attr) {
  if (impl_->stack.empty()) return;
  Window& w = impl_->stack.front();
  if (row < 0 || row >= w.interior().height || col < 0) return;
  const int end = std::min(col + length, w.interior().width);
  for (int c = col; c < end; ++c) {
    Cell cell = w.cell(row, c);
    cell.attr = screen_attr(attr);
    impl_->stack.put(row, c, cell);
  }
}

// The counterpart of paint_field: characters change, attributes stay. "AB" in a field of 5 gives
// AB and three spaces, while longer text is cut.
void Console::write_field(int row, int col, int length, std::string_view text) {
  if (impl_->stack.empty()) return;
  Window& w = impl_->stack.front();
  if (row < 0 || row >= w.interior().height || col < 0) return;
  const int end = std::min(col + length, w.interior().width);
  for (int c = col; c < end; ++c) {
    const std::size_t i = static_cast<std::size_t>(c - col);
    Cell cell = w.cell(row, c);
    cell.ch = i < text.size() ? static_cast<std::uint8_t>(text[i]) : std::uint8_t{' '};
    impl_->stack.put(row, c, cell);
  }
}

// The one place where keys become the PC's key characters.
int Console::wait_key() {
  // The exchange empties the slot as it reads it, so an extended key with scan code 72 gives 0,
  // then 72, and only the third call asks the device again.
  if (const auto scan_code = std::exchange(impl_->scan_code_due, std::nullopt)) return *scan_code;
  const KeyEvent key = impl_->wait_key(CursorView::as_set);
  switch (key.kind) {
    case KeyEvent::Kind::character: return key.code;
    case KeyEvent::Kind::extended: impl_->scan_code_due = key.code; return 0;
    case KeyEvent::Kind::press: return pointer_code(key.at);
  }
  return 0;
}

// A scan code still due counts as waiting, so a caller that polls between the two halves does not
// miss the second.
bool Console::poll_key() { return impl_->scan_code_due || impl_->device.key_waiting(); }

void Console::play_tone(int duration, int frequency) {
  // Tested before presenting, so a dropped tone does not send the screen either.
  if (!sounds_at_all(frequency)) return;
  impl_->present(CursorView::hidden);
  // The cast makes a negative duration long: -1 plays as 65535 hundredths, about 655 seconds.
  impl_->device.play_tone(static_cast<std::uint16_t>(duration), frequency);
}

void Console::set_cursor_shown(bool shown) { impl_->cursor_shown = shown; }

void Console::present() { impl_->present(CursorView::hidden); }

const Frame& Console::screen() const { return impl_->stack.screen(); }

int Console::window_count() const { return static_cast<int>(impl_->stack.size()); }

std::vector<int> Console::window_stack() const {
  std::vector<int> numbers;
  for (const Window& w : impl_->stack.windows()) numbers.push_back(w.number());
  return numbers;
}

}  // namespace console
