/*
 * Shows a list of items in a window and turns keys and pointer presses into a choice. popup_menu
 * gets the size and place from menu_geometry, opens the window, writes the items and leaves the
 * rest to run_keys, which passes each key to act_on_key until the status is no longer cont.
 * Inside, lines count from 0; popup_menu adds 1 at the end, which leaves 0 free to mean Esc.
 */
#include "app/popup_menu.h"

#include <algorithm>

#include "app/menu_helpers.h"
#include "common/window_numbers.h"
#include "console/frame.h"
#include "keys/key.h"

namespace app {
namespace {

using keys::Key;
using keys::KeyKind;
using keys::read_key;

// Only cont keeps the key loop going. selection and stop both end it with the current line as the
// choice; esc ends it without one.
enum class MenuStatus { cont, selection, stop, esc };

struct MenuState {
  int line = 0;
  MenuStatus status = MenuStatus::cont;
};

// Where the item lines are on the screen: the interior, one line per item.
struct ItemLines {
  int top = 0;
  int left = 0;
  int width = 0;
  int count = 0;
};

// A frame attribute of 0 means no frame. With one, the items start one row and one column further
// in: a window at row 8, column 32 has its first item at row 9, column 33.
ItemLines item_lines(const MenuGeometry& g, int frame_attr, int count) {
  const int border = frame_attr == 0 ? 0 : 1;
  return {g.row + border, g.col + border, g.interior_width, count};
}

// The item whose line was pressed; the frame and the title are no item.
std::optional<int> item_at(const ItemLines& lines, const Key& press) {
  // Presses are compared in screen coordinates, hence the subtraction. The whole width of the line
  // counts, so the padding after a short item chooses it too.
  const int line = press.row - lines.top;
  const int offset = press.col - lines.left;
  if (line < 0 || line >= lines.count || offset < 0 || offset >= lines.width) return std::nullopt;
  return line;
}

MenuState act_on_key(const Key& key, int line, std::span<const std::string_view> items,
                     const ItemLines& lines) {
  const int last = static_cast<int>(items.size()) - 1;
  switch (key.kind) {
    // The line -1 is never painted, since the esc status ends the loop first.
    case KeyKind::esc: return {-1, MenuStatus::esc};
    case KeyKind::fkey: return {line, key.fkey == 10 ? MenuStatus::stop : MenuStatus::cont};
    case KeyKind::char_: {
      // A letter chooses at once, without Enter; a character that matches no item leaves the bar
      // where it is.
      const std::optional<int> match = match_letter(items, key.ch);
      if (match) return {*match, MenuStatus::selection};
      return {line, MenuStatus::cont};
    }
    case KeyKind::cr: return {line, MenuStatus::selection};
    case KeyKind::press: {
      // An item pressed is chosen at once, as its letter would choose it.
      const std::optional<int> pressed = item_at(lines, key);
      if (pressed) return {*pressed, MenuStatus::selection};
      return {line, MenuStatus::cont};
    }
    // The bar stops at the first and the last item; it does not wrap round.
    case KeyKind::up: return {line > 0 ? line - 1 : line, MenuStatus::cont};
    case KeyKind::down: return {line + 1 <= last ? line + 1 : line, MenuStatus::cont};
    case KeyKind::end:
    case KeyKind::pgdn: return {last, MenuStatus::cont};
    case KeyKind::home:
    case KeyKind::pgup: return {0, MenuStatus::cont};
    default: return {line, MenuStatus::cont};
  }
}

void write_items(console::Console& console, std::span<const std::string_view> items, int width) {
  int line = 0;
  for (std::string_view item : items) console.write_field(line++, 0, width, item);
}

// The key loop: the bar is shown while a key is awaited and taken off before it is acted on.
MenuState run_keys(console::Console& console, std::span<const std::string_view> items,
                   const ItemLines& lines, int attr, int first_line) {
  const int highlight = reverse_attr(attr);
  MenuState state{first_line, MenuStatus::cont};
  while (state.status == MenuStatus::cont) {
    console.paint_field(state.line, 0, lines.width, highlight);
    console.move_cursor(state.line, 0);
    const Key key = read_key(console);
    // This must come before act_on_key replaces state, or the line to clear would be lost. It also
    // means that the bar is off when the loop ends.
    console.paint_field(state.line, 0, lines.width, attr);
    state = act_on_key(key, state.line, items, lines);
  }
  return state;
}

}  // namespace

std::optional<MenuGeometry> menu_geometry(int row, int col, int frame_attr,
                                          std::span<const std::string_view> items,
                                          std::string_view title) {
  // The title needs 4 columns more than its text: a title of 12 asks for 16, so a longest item of
  // 17 decides, and a frame makes the window 19 wide.
  const int interior_width = std::max(longest_length(items), static_cast<int>(title.size()) + 4);
  const int count = static_cast<int>(items.size());
  if (count == 0) return std::nullopt;
  const int border = frame_attr == 0 ? 0 : 2;
  const int height = count + border;
  const int width = interior_width + border;
  // min only ever lowers the position: on 25 rows a menu 8 high asked for at row 20 goes to row
  // 17, while one at row 8 stays there.
  return MenuGeometry{interior_width, std::min(row, console::screen_rows - height),
                      std::min(col, console::screen_cols - width), height, width};
}

std::optional<unsigned char> selection_letter(std::string_view item) {
  for (char c : item) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c);
  }
  return std::nullopt;
}

std::optional<int> match_letter(std::span<const std::string_view> items, unsigned char typed) {
  const unsigned char upper = upper_case(typed);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // An item without a capital gives an empty optional, which equals no character. When two items
    // share a letter, the first one wins.
    if (selection_letter(items[i]) == upper) return static_cast<int>(i);
  }
  // Tried only after no selection letter matched in the whole list, so a capital further down
  // beats a lower-case first letter higher up. Digits and signs pass through unchanged, so an item
  // starting with '1' can be picked by typing 1.
  const unsigned char lower = lower_case(typed);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string_view item = items[i];
    if (!item.empty() && static_cast<unsigned char>(item.front()) == lower) {
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

std::optional<int> popup_menu(console::Console& console, int row, int col, int attr, int frame_attr,
                              std::span<const std::string_view> items, std::string_view title,
                              int start_choice) {
  const std::optional<MenuGeometry> g = menu_geometry(row, col, frame_attr, items, title);
  if (!g) return std::nullopt;
  // A window the console refuses must not leave the keys to act on, and close, the caller's.
  if (!console.open_window(common::menu_window, {attr, frame_attr}, title,
                           {g->row, g->col, g->height, g->width})) {
    return std::nullopt;
  }
  write_items(console, items, g->interior_width);
  const int count = static_cast<int>(items.size());
  // start_choice counts from 1; 0 also means the first item, and a number past the end means the
  // last. The range is valid because menu_geometry has already turned away an empty list.
  const int first_line = std::clamp(start_choice - 1, 0, count - 1);
  const ItemLines lines = item_lines(*g, frame_attr, count);
  const MenuState end = run_keys(console, items, lines, attr, first_line);
  int choice = 0;
  if (end.status != MenuStatus::esc) {
    choice = end.line + 1;
    // run_keys took the bar off before acting on the last key, so it is put back on the chosen
    // line.
    console.paint_field(end.line, 0, g->interior_width, reverse_attr(attr));
  }
  console.close_window();
  return choice;
}

}  // namespace app
