// Showing one information page and waiting for the key that ends it.
#include "info/info_pages.h"

#include <cstddef>

#include "keys/key.h"

namespace info {

namespace {

constexpr int light_grey_on_black = 0x07;
constexpr int black_on_black = 0x00;
constexpr int dark_grey_on_black = 0x08;

void write_page(console::Console& console, Page page) {
  const auto lines = page_lines(page);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty()) console.put_text(lines[i]);
    const bool last = i + 1 == lines.size();
    if (!last || final_break(page) == FinalBreak::newline) console.put_newline();
  }
}

}  // namespace

PageAttrs page_attr_for(const console::Console& console) {
  const int own = console.query_window().attr;
  // Judged by the byte the screen shows: a stored 0x100 is black on black all the same.
  const int shown = own & 0xFF;
  const bool unreadable = shown == black_on_black || shown == dark_grey_on_black;
  return {own, unreadable ? light_grey_on_black : own};
}

void show_info_page(console::Console& console, Page page) {
  const PageAttrs attrs = page_attr_for(console);
  console.recolor_window(attrs.page);
  write_page(console, page);
  keys::take_key_press(console);
  console.clear_window();
  console.recolor_window(attrs.saved);
}

}  // namespace info
