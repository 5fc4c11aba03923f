#pragma once

#include <span>
#include <string_view>

#include "console/console.h"

namespace info {

enum class Page { program_page, notice_page };

// Shows the page in the current window (just cleared by the caller), waits for one whole key
// press and leaves the window blank in its own colour.
void show_info_page(console::Console& console, Page page);

// The window's own attribute, to restore afterwards, and the one the page is shown in.
struct PageAttrs {
  int saved = 0;
  int page = 0;
  friend bool operator==(const PageAttrs&, const PageAttrs&) = default;
};

// Black and dark grey on black would hide the text, so those pages are shown in light grey.
PageAttrs page_attr_for(const console::Console& console);

// The lines of a page, top to bottom; an empty line is a blank row.
std::span<const std::string_view> page_lines(Page page);

// Whether a line break follows the page's last line. The program page fills the screen to
// its last row, where a break would scroll its first line away.
enum class FinalBreak { none, newline };
FinalBreak final_break(Page page);

}  // namespace info
