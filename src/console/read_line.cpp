#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/console_state.h"
#include "console/key_event.h"
#include "console/pc_keys.h"

namespace console {

namespace {

constexpr std::size_t longest_line = 127;

namespace ordinary = pc_keys::ordinary;
namespace scan = pc_keys::scan;

enum class Outcome { editing, accepted, refused };

// The line being typed and the edit point; knows nothing of the screen.
struct LineEdit {
  std::string text;
  std::size_t pos = 0;

  void extended(int code) {
    switch (code) {
      case scan::left: pos -= pos > 0 ? 1 : 0; break;
      case scan::right: pos += pos < text.size() ? 1 : 0; break;
      case scan::home: pos = 0; break;
      case scan::end: pos = text.size(); break;
      case scan::del:
        if (pos < text.size()) text.erase(pos, 1);
        break;
      default: break;
    }
  }

  Outcome plain(int ch) {
    if (ch == ordinary::enter) return Outcome::accepted;
    if (ch == ordinary::esc || (ch == ordinary::ctrl_z && text.empty())) return Outcome::refused;
    if (ch == ordinary::backspace && pos > 0) text.erase(--pos, 1);
    // Control characters and Ctrl+Backspace (127) are no text; CP437 letters above 127 are.
    if (ch >= 32 && ch != ordinary::ctrl_backspace && ch <= 255 && text.size() < longest_line)
      text.insert(pos++, 1, static_cast<char>(ch));
    return Outcome::editing;
  }
};

// Echoes the line from the column where reading began; cells once used and now past the
// end of the line are blanked again.
void show(WindowStack& stack, const LineEdit& edit, int start, std::size_t& drawn) {
  Window& w = stack.front();
  drawn = std::max(drawn, edit.text.size());
  const int end = std::min(start + static_cast<int>(drawn), w.interior().width);
  for (int c = start; c < end; ++c) {
    const std::size_t i = static_cast<std::size_t>(c - start);
    const char ch = i < edit.text.size() ? edit.text[i] : ' ';
    stack.put(w.cursor_row, c, Cell{static_cast<std::uint8_t>(ch), screen_attr(w.attr())});
  }
  w.cursor_col = std::min(start + static_cast<int>(edit.pos), w.interior().width);
}

}  // namespace

std::optional<std::string> Console::read_line() {
  if (impl_->stack.empty()) return std::nullopt;
  const int start = impl_->stack.front().cursor_col;
  LineEdit edit;
  std::size_t drawn = 0;
  for (;;) {
    const KeyEvent key = impl_->wait_key(CursorView::as_set);
    // A line is typed: a press has nothing to point at.
    if (key.kind == KeyEvent::Kind::press) continue;
    Outcome outcome = Outcome::editing;
    if (key.kind == KeyEvent::Kind::extended) {
      edit.extended(key.code);
    } else {
      outcome = edit.plain(key.code);
    }
    if (outcome == Outcome::refused) return std::nullopt;
    if (outcome == Outcome::accepted) edit.pos = edit.text.size();
    show(impl_->stack, edit, start, drawn);
    if (outcome == Outcome::accepted) return edit.text;
  }
}

}  // namespace console
