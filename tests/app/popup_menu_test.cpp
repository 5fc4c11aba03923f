/*
 * Tests the popup menu from its sizing to the screen it leaves behind. Tables check menu_geometry
 * and match_letter directly; other tests run popup_menu on a Headless console whose device plays a
 * script of keys and presses, then look at the choice, the keys left unread or the screen. They
 * open their own windows first, since the menu goes on top of them. The choices popup_menu returns
 * count from 1, with 0 for Esc, while match_letter gives indexes from 0.
 */
#include "app/popup_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/menu_fixture.h"
#include "app/menu_helpers.h"
#include "console/pc_keys.h"
#include "support/headless.h"

namespace {

using app::MenuGeometry;
using app_testing::main_items;
using app_testing::main_title;
using testing_support::Headless;
namespace keys = console::pc_keys;

// Joins by length, so a key that holds a NUL byte goes into the script whole.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out += p;
  return out;
}

// --- sizing and placement -------------------------------------------------------------------

struct GeometryCase {
  const char* name;
  int row;
  int col;
  // 0 asks for a menu without a frame, which takes two rows and two columns less.
  int frame_attr;
  std::vector<std::string_view> items;
  std::string_view title;
  // Empty where no window can be made, as for an empty list.
  std::optional<MenuGeometry> expected;
};

// The case names may hold spaces because these suites pass no name function: GoogleTest numbers
// the tests, and this shows the name beside the number.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class MenuGeometryTable : public ::testing::TestWithParam<GeometryCase> {};

// The expected values are the item width, row, column, height and width. "Quit, for now...." has
// 17 characters, and the frame adds 2 each way: 6 items give 8 rows and 19 columns. A title needs
// 4 more than its length, so 20 characters make the items 24 wide. A window that would run off the
// 25 by 80 screen is pulled back: 8 rows asked for at row 20 start at 25 - 8 = 17, and 19 columns
// at 80 - 19 = 61.
TEST_P(MenuGeometryTable, SizesAndPlacesTheWindow) {
  const GeometryCase& c = GetParam();
  EXPECT_EQ(app::menu_geometry(c.row, c.col, c.frame_attr, c.items, c.title), c.expected);
}

// A vector copy of the fixture's array, because the case structs hold their items as vectors.
const std::vector<std::string_view> main_list(main_items.begin(), main_items.end());
const std::vector<std::string_view> short_items = {"One", "Two", "Ten letters"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuGeometryTable,
    ::testing::Values(
        GeometryCase{"main menu framed", 8, 32, 0x07, main_list, main_title,
                     MenuGeometry{17, 8, 32, 8, 19}},
        GeometryCase{"main menu unframed", 8, 32, 0, main_list, main_title,
                     MenuGeometry{17, 8, 32, 6, 17}},
        GeometryCase{"title sets the width", 2, 2, 0x07, {"Short one", "Ten chars!"},
                     "A twenty char title.", MenuGeometry{24, 2, 2, 4, 26}},
        GeometryCase{"pulled up from row 20", 20, 32, 0x07, main_list, main_title,
                     MenuGeometry{17, 17, 32, 8, 19}},
        GeometryCase{"pulled left from column 70", 8, 70, 0x07, main_list, main_title,
                     MenuGeometry{17, 8, 61, 8, 19}},
        GeometryCase{"pulled both ways at the corner", 24, 79, 0, short_items, "",
                     MenuGeometry{11, 22, 69, 3, 11}},
        GeometryCase{"never moved down or right", 0, 0, 0x07, short_items, "",
                     MenuGeometry{11, 0, 0, 5, 13}},
        GeometryCase{"empty list", 8, 32, 0x07, {}, main_title, std::nullopt}));
// clang-format on

// --- keys --------------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  // Counts from 1. 0 starts on the first item, and a number out of range goes to the nearest end:
  // -4 to 1, 99 to 6.
  int start_choice;
  std::string script;
  int expected_choice;
  std::size_t keys_left = 0;  // a choosing key ends the menu at once
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class MenuKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MenuKeys, ReturnTheChoice) {
  const KeyCase& c = GetParam();
  Headless h(c.script);
  h.console.open_window(32, {0x07, 0}, "", {0, 0, 25, 80});
  const std::optional<int> choice =
      app::popup_menu(h.console, 8, 32, 0x70, 0x07, main_items, main_title, c.start_choice);
  // An empty optional equals no number, so this also checks that the menu opened.
  EXPECT_EQ(choice, c.expected_choice);
  // Shows that the menu stopped reading at the choosing key and took nothing meant for what
  // follows it.
  EXPECT_EQ(h.device.keys_left(), c.keys_left);
}

// Owning strings, so that scripts can be put together with +.
const std::string enter(keys::enter);
const std::string up(keys::up);
const std::string down(keys::down);
const std::string f1(keys::f1);
const std::string f10(keys::f10);

// With six items, down + down + enter goes from 1 to 3. The bar stops at both ends, so up on the
// first item still gives 1. A letter chooses without enter: "q" + enter gives 6 and leaves the
// enter unread. A letter that no item has leaves the bar alone, so down + "x" + enter gives 2. The
// two-byte function key starts with a NUL, so its string needs the explicit length.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuKeys,
    ::testing::Values(
        KeyCase{"enter takes the first item", 0, enter, 1},
        KeyCase{"start choice highlights its item", 3, enter, 3},
        KeyCase{"start choice below range is the first", -4, enter, 1},
        KeyCase{"start choice above range is the last", 99, enter, 6},
        KeyCase{"esc gives 0", 0, std::string(keys::esc), 0},
        KeyCase{"esc after moving still gives 0", 0, down + down + std::string(keys::esc), 0},
        KeyCase{"f10 takes the highlighted item", 0, down + f10, 2},
        KeyCase{"other function keys are ignored", 0, f1 + std::string("\0\x3c", 2) + enter, 1},
        KeyCase{"down moves the bar", 0, down + down + enter, 3},
        KeyCase{"up on the first item does not wrap", 0, up + enter, 1},
        KeyCase{"down on the last item does not wrap", 6, down + enter, 6},
        KeyCase{"end goes to the last", 0, cat({keys::end, keys::enter}), 6},
        KeyCase{"pgdn goes to the last", 0, cat({keys::pgdn, keys::enter}), 6},
        KeyCase{"home goes to the first", 5, cat({keys::home, keys::enter}), 1},
        KeyCase{"pgup goes to the first", 5, cat({keys::pgup, keys::enter}), 1},
        KeyCase{"left, right, tab, del are ignored", 2,
                cat({keys::left, keys::right, keys::tab, keys::del, keys::enter}), 2},
        KeyCase{"q chooses quit at once", 0, "q" + enter, 6, 1},
        KeyCase{"Q chooses quit at once", 0, "Q", 6},
        KeyCase{"a letter picks its item wherever the bar is", 0, down + down + "w", 1},
        KeyCase{"a letter of no item leaves the bar", 0, down + "x" + enter, 2},
        KeyCase{"a control character is no letter", 0, "\x01" + enter, 1},
        KeyCase{"enter after a move up", 0, down + down + up + enter, 2}));

// --- pointer presses ---------------------------------------------------------------------------

struct PressCase {
  const char* name;
  int frame_attr;
  // A KeyScript rather than a string, as it mixes pointer presses with keys.
  console::KeyScript script;
  int expected_choice;
  std::size_t keys_left = 0;
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class MenuPresses : public ::testing::TestWithParam<PressCase> {};

// The main menu at row 8, column 32: framed, its items fill rows 9-14, columns 33-49; without
// a frame rows 8-13, columns 32-48.
TEST_P(MenuPresses, ChooseThePressedItemAtOnce) {
  const PressCase& c = GetParam();
  Headless h(c.script);
  h.console.open_window(32, {0x07, 0}, "", {0, 0, 25, 80});
  const std::optional<int> choice =
      app::popup_menu(h.console, 8, 32, 0x70, c.frame_attr, main_items, main_title, 0);
  EXPECT_EQ(choice, c.expected_choice);
  EXPECT_EQ(h.device.keys_left(), c.keys_left);
}

using console::press_at;

// A framed item is the row less 8, so row 12 is item 4; unframed it is the row less 7, so row 13
// is item 6. The presses that must miss are followed by enter: a result of 1 shows that the press
// neither chose an item nor moved the bar. In the case off the menu the bar goes to 2, stays there
// through the press, then goes to 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuPresses,
    ::testing::Values(
        PressCase{"the first cell of the first item", 0x07, press_at(9, 33) + "q", 1, 1},
        PressCase{"the last cell of the last item", 0x07, press_at(14, 49), 6},
        PressCase{"an item wherever the bar is", 0x07, down + down + press_at(12, 40), 4},
        PressCase{"the frame left of an item", 0x07, press_at(11, 32) + enter, 1},
        PressCase{"the frame right of an item", 0x07, press_at(11, 50) + enter, 1},
        PressCase{"the title", 0x07, press_at(8, 40) + enter, 1},
        PressCase{"the bottom of the frame", 0x07, press_at(15, 40) + enter, 1},
        PressCase{"off the menu the bar stays", 0x07, down + press_at(0, 0) + down + enter, 3},
        PressCase{"unframed, the first cell", 0, press_at(8, 32), 1},
        PressCase{"unframed, the last cell of the last item", 0, press_at(13, 48), 6},
        PressCase{"unframed, right of the items", 0, press_at(13, 49) + enter, 1},
        PressCase{"unframed, below the items", 0, press_at(14, 32) + enter, 1}));

// --- letters -----------------------------------------------------------------------------------

struct LetterCase {
  const char* name;
  std::vector<std::string_view> items;
  unsigned char typed;
  // An index from 0, one less than the choice popup_menu returns for the same item; empty when no
  // item fits.
  std::optional<int> expected;
};

void PrintTo(const LetterCase& c, std::ostream* os) { *os << c.name; }

class LetterMatching : public ::testing::TestWithParam<LetterCase> {};

TEST_P(LetterMatching, FindsTheItem) {
  const LetterCase& c = GetParam();
  EXPECT_EQ(app::match_letter(c.items, c.typed), c.expected);
}

const std::vector<std::string_view> a_and_b = {"Apple pie", "banana split"};

// Capitals are tried over the whole list before first characters: 'z' on "zebra" and "the Zoo"
// gives 1, although "zebra" comes earlier. The case of the typed letter does not matter in either
// round, as 'B' finds "banana split" and 'Z' finds "zebra". Among equals the first item wins, so
// 's' takes "Save" before "Sound". An empty item has no first character and must be passed over,
// not read.
INSTANTIATE_TEST_SUITE_P(
    Cases, LetterMatching,
    ::testing::Values(LetterCase{"A by its capital", a_and_b, 'A', 0},
                      LetterCase{"a by its capital", a_and_b, 'a', 0},
                      LetterCase{"b by its first character", a_and_b, 'b', 1},
                      LetterCase{"B falls back to the first character", a_and_b, 'B', 1},
                      LetterCase{"no item", a_and_b, 'c', std::nullopt},
                      LetterCase{"main menu q", main_list, 'q', 5},
                      LetterCase{"main menu Q", main_list, 'Q', 5},
                      LetterCase{"main menu m", main_list, 'm', 4},
                      LetterCase{"main menu x", main_list, 'x', std::nullopt},
                      LetterCase{"the capital need not come first", {"the Zoo", "zebra"}, 'z', 0},
                      LetterCase{
                          "capitals win over first characters", {"zebra", "the Zoo"}, 'z', 1},
                      LetterCase{"first characters match exactly", {"zebra"}, 'Z', 0},
                      LetterCase{"a digit by its first character", {"Nine", "9 lives"}, '9', 1},
                      LetterCase{"the first of two equal letters", {"Save", "Sound"}, 's', 0},
                      LetterCase{"an empty item is skipped", {"", "oval"}, 'o', 1}));

// --- the screen --------------------------------------------------------------------------------

TEST(PopupMenuScreen, ShowsTheItemsAndTheBarWhileWaiting) {
  // The script has one key and no choice, so the menu asks for a second key and the device throws.
  // That leaves the last frame shown with the menu still open.
  Headless h(down);
  h.console.open_window(32, {0x07, 0}, "", {0, 0, 25, 80});
  EXPECT_THROW(app::popup_menu(h.console, 8, 32, 0x70, 0x07, main_items, main_title, 0),
               console::ScriptExhausted);
  const console::Frame& shown = h.device.last_frame();

  // The title has 12 of the 17 cells between the corners. Of the 5 left over, 2 go before it and 3
  // after.
  EXPECT_EQ(shown.text(8, 32, 19), "\xDA\xC4\xC4KAVRIN v.2.0\xC4\xC4\xC4\xBF");
  EXPECT_EQ(shown.at(8, 32).attr, 0x07);
  EXPECT_EQ(shown.at(15, 50).attr, 0x07);
  for (int i = 0; i < 6; ++i) {
    std::string line(main_items[static_cast<std::size_t>(i)]);
    // Items are filled with spaces to the full width, so the bar has an even right edge.
    line.resize(17, ' ');
    EXPECT_EQ(shown.text(9 + i, 33, 17), line) << "item " << i;
    const int expected_attr = i == 1 ? 0x07 : 0x70;  // the bar moved to the second item
    for (int col = 33; col < 50; ++col) {
      ASSERT_EQ(shown.at(9 + i, col).attr, expected_attr) << "item " << i << " column " << col;
    }
  }
  // The cursor rests on the first cell of the bar: row 9 for the first item, one more after the
  // down.
  EXPECT_EQ(shown.cursor_row, 10);
  EXPECT_EQ(shown.cursor_col, 33);
}

struct ClosingCase {
  const char* name;
  std::string script;
  int frame_attr;
};

void PrintTo(const ClosingCase& c, std::ostream* os) { *os << c.name; }

class PopupMenuCloses : public ::testing::TestWithParam<ClosingCase> {};

TEST_P(PopupMenuCloses, LeavesTheScreenAsItWas) {
  const ClosingCase& c = GetParam();
  Headless h(c.script);
  app_testing::draw_busy_screen(h.console);
  // A copy taken before the menu opens, so that later drawing cannot change what is compared.
  const console::Frame before = h.console.screen();
  const std::vector<int> stack = h.console.window_stack();

  // Tests that the optional holds a value, not that the choice is other than 0: Esc gives 0 and
  // passes here.
  ASSERT_TRUE(app::popup_menu(h.console, 4, 25, 0x1f, c.frame_attr, main_items, main_title, 2));
  EXPECT_EQ(h.console.screen().cells, before.cells);
  EXPECT_EQ(h.console.window_stack(), stack);
  // Window 30 was opened last by draw_busy_screen, so it must be the current one again once the
  // menu is gone.
  EXPECT_EQ(h.console.query_window().number, 30);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupMenuCloses,
                         ::testing::Values(ClosingCase{"esc", std::string(keys::esc), 0x07},
                                           ClosingCase{"enter", down + enter, 0x07},
                                           ClosingCase{"letter", "m", 0x07},
                                           ClosingCase{"unframed f10", f10, 0}));

struct FailingCase {
  const char* name;
  int row;
  int col;
  std::vector<std::string_view> items;
};

void PrintTo(const FailingCase& c, std::ostream* os) { *os << c.name; }

class PopupMenuFails : public ::testing::TestWithParam<FailingCase> {};

// Without a window of its own the menu must not read keys into, or close, the caller's.
TEST_P(PopupMenuFails, DrawsNothingAndReadsNoKey) {
  const FailingCase& c = GetParam();
  // The one key is bait: a menu that read input without a window would take it, and keys_left
  // below would be 0.
  Headless h(enter);
  app_testing::draw_busy_screen(h.console);
  const console::Frame before = h.console.screen();

  EXPECT_EQ(app::popup_menu(h.console, c.row, c.col, 0x70, 0x07, c.items, "T", 0), std::nullopt);
  EXPECT_EQ(h.console.screen().cells, before.cells);
  EXPECT_EQ(h.console.window_stack(), (std::vector<int>{32, 30}));
  EXPECT_EQ(h.device.keys_left(), 1u);
}

// 24 items and the two frame rows make 26, one more than the screen's 25.
const std::vector<std::string_view> too_many(24, "item");

// A start at row -3 must fail as well, since placement moves a window up or left but not down into
// view.
INSTANTIATE_TEST_SUITE_P(Cases, PopupMenuFails,
                         ::testing::Values(FailingCase{"empty list", 8, 32, {}},
                                           FailingCase{"taller than the screen", 0, 0, too_many},
                                           FailingCase{"above the screen", -3, 10, {"Item"}}));

// --- helpers -----------------------------------------------------------------------------------

TEST(ReverseAttr, SwapsColoursKeepsIntensityDropsBlink) {
  struct Case {
    int attr;
    int reversed;
  };
  // The colours are the low three bits of each hex digit; the top bit is intensity in the right
  // digit and blink in the left. 0x1f is colour 7 with intensity on 1, so it turns into 1 with
  // intensity on 7, 0x79. 0xf1 has blink over 7 and becomes 0x17, and 0x88, with both bits set on
  // colour 0, keeps only the intensity: 0x08.
  for (const Case c : {Case{0x70, 0x07}, Case{0x07, 0x70}, Case{0x1f, 0x79}, Case{0xf1, 0x17},
                       Case{0x4e, 0x6c}, Case{0x00, 0x00}, Case{0x88, 0x08}}) {
    EXPECT_EQ(app::reverse_attr(c.attr), c.reversed) << std::hex << c.attr;
  }
}

TEST(LetterCase, OnlyAsciiLettersChange) {
  struct Case {
    unsigned char c;
    unsigned char upper;
    unsigned char lower;
  };
  // '@', '[', '`' and '{' are the ASCII neighbours of A, Z, a and z, so a range that is off by one
  // shows. 0x84 stands for the bytes above ASCII, which must stay as they are.
  for (const Case c : {Case{'a', 'A', 'a'}, Case{'z', 'Z', 'z'}, Case{'A', 'A', 'a'},
                       Case{'Z', 'Z', 'z'}, Case{'@', '@', '@'}, Case{'[', '[', '['},
                       Case{'`', '`', '`'}, Case{'{', '{', '{'}, Case{0x84, 0x84, 0x84}}) {
    // Printed as a number, since a byte such as 0x84 may not show as a character.
    EXPECT_EQ(app::upper_case(c.c), c.upper) << int{c.c};
    EXPECT_EQ(app::lower_case(c.c), c.lower) << int{c.c};
  }
}

}  // namespace
