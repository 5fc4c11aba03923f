#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "console/console.h"

namespace app {

// Where a menu of these items goes and how big it is; nothing for an empty list.
struct MenuGeometry {
  int interior_width = 0;  // W: every item line is padded to it
  int row = 0;
  int col = 0;
  int height = 0;
  int width = 0;
  friend bool operator==(const MenuGeometry&, const MenuGeometry&) = default;
};

// Sized to the longest item or the title plus 4, and pulled up and left until it fits on the
// screen; never moved down or right.
std::optional<MenuGeometry> menu_geometry(int row, int col, int frame_attr,
                                          std::span<const std::string_view> items,
                                          std::string_view title);

// An item's first capital letter, if it has one.
std::optional<unsigned char> selection_letter(std::string_view item);

// The index of the item a typed character picks: first by selection letter, whatever the
// case typed, then by an exact first character in lower case.
std::optional<int> match_letter(std::span<const std::string_view> items, unsigned char typed);

// Shows the items in the menu window with a highlight bar and returns the chosen item's number
// from 1, or 0 for Esc; a pointer press on an item's line chooses that item at once. The
// window is gone and the screen under it back when it returns. Fails, drawing nothing, for
// an empty list or a window that cannot be opened.
std::optional<int> popup_menu(console::Console& console, int row, int col, int attr, int frame_attr,
                              std::span<const std::string_view> items, std::string_view title,
                              int start_choice);

}  // namespace app
