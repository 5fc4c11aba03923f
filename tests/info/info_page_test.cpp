/*
 * Shows the full-screen text pages on a headless console and checks their colour, their rows, how
 * a key ends them and what they leave behind. Each test opens a PageScreen in a chosen attribute,
 * calls show_info_page and reads the console back. With no key scripted, the page's wait throws
 * ScriptExhausted, which leaves the page on screen to be examined. With keys pushed beforehand the
 * call returns, and the tests look at the cleared window or at the next key in the queue.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/pc_keys.h"
#include "info/info_pages.h"
#include "support/headless.h"

namespace {

using info::Page;
using testing_support::Headless;
namespace keys = console::pc_keys;

// The menu leaves the whole-screen background window current and cleared.
struct PageScreen : Headless {
  explicit PageScreen(int attr) { console.open_window(32, {attr, 0}, "", {0, 0, 25, 80}); }
};

// Short lines gain blanks up to the screen width, so a page line can be compared with a whole
// screen row; an empty line becomes a fully blank row.
std::string padded(std::string_view text) {
  std::string line(text);
  line.resize(console::screen_cols, ' ');
  return line;
}

// Both are ints, not bytes, because the cases include values outside 0-255 such as 0x11E and -256.
struct ColorCase {
  int window_attr;
  int page_attr;
};

void PrintTo(const ColorCase& c, std::ostream* os) { *os << "window attr " << c.window_attr; }

class PageColour : public ::testing::TestWithParam<ColorCase> {};

TEST_P(PageColour, UnreadableBackgroundsShowTheTextInLightGrey) {
  const ColorCase& c = GetParam();
  PageScreen h(c.window_attr);
  EXPECT_EQ(info::page_attr_for(h.console), (info::PageAttrs{c.window_attr, c.page_attr}));

  EXPECT_THROW(info::show_info_page(h.console, Page::notice_page), console::ScriptExhausted);
  EXPECT_EQ(h.console.screen().at(3, 10).attr, static_cast<std::uint8_t>(c.page_attr));
  // The notice page has no text on row 24, so this cell shows that the colour also fills the part
  // the text does not reach.
  EXPECT_EQ(h.console.screen().at(24, 79).attr, static_cast<std::uint8_t>(c.page_attr));
}

TEST_P(PageColour, AfterTheKeyTheWindowIsBlankInItsOwnColour) {
  const ColorCase& c = GetParam();
  PageScreen h(c.window_attr);
  h.device.push_keys("x");
  info::show_info_page(h.console, Page::program_page);
  h.console.present();
  EXPECT_EQ(h.console.query_window().attr, c.window_attr);
  const console::Frame& screen = h.console.screen();
  for (int row = 0; row < console::screen_rows; ++row) {
    for (int col = 0; col < console::screen_cols; ++col) {
      // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them. The cast
      // keeps the low byte, so a window attribute of 0x11E must show as 0x1E.
      ASSERT_EQ(screen.at(row, col), (console::Cell{' ', static_cast<std::uint8_t>(c.window_attr)}))
          << row << "," << col;
    }
  }
  EXPECT_EQ(screen.cursor_row, 0);
  EXPECT_EQ(screen.cursor_col, 0);
}

INSTANTIATE_TEST_SUITE_P(Attributes, PageColour,
                         ::testing::Values(ColorCase{0x00, 0x07}, ColorCase{0x08, 0x07},
                                           ColorCase{0x07, 0x07}, ColorCase{0x1E, 0x1E},
                                           ColorCase{0x80, 0x80}, ColorCase{0x88, 0x88},
                                           // a settings file may hold any 16-bit value; the
                                           // screen shows its low byte
                                           ColorCase{0x100, 0x07}, ColorCase{0x108, 0x07},
                                           ColorCase{-256, 0x07}, ColorCase{0x11E, 0x11E}));

class PageKey : public ::testing::TestWithParam<std::string_view> {};

TEST_P(PageKey, AnyKeyEndsThePageAndIsTakenWhole) {
  for (Page page : {Page::program_page, Page::notice_page}) {
    PageScreen h(0x07);
    // The "q" is a marker: if the page took only the first character of a two-character key,
    // wait_key would return the scan code instead.
    h.device.push_keys(std::string(GetParam()) + "q");
    info::show_info_page(h.console, page);
    EXPECT_EQ(h.console.wait_key(), 'q');
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, PageKey,
                         ::testing::Values(keys::up, keys::f1, keys::f10, keys::esc, keys::enter,
                                           std::string_view("M")));

struct WaitingView {
  Page page;
  std::string_view name;
  // Where the cursor waits. The program page fills all 25 rows and its last line has 14
  // characters, so the cursor stays at 24,14; moving on to another row would scroll. The notice
  // page has 23 lines and waits at the start of row 23.
  int cursor_row;
  int cursor_col;
};

void PrintTo(const WaitingView& v, std::ostream* os) { *os << v.name; }

class PageWhileWaiting : public ::testing::TestWithParam<WaitingView> {};

// Every line on its own row from row 0, nothing scrolled away, the rest blank.
TEST_P(PageWhileWaiting, FillsTheRowsWithoutScrolling) {
  const WaitingView& v = GetParam();
  PageScreen h(0x07);
  EXPECT_THROW(info::show_info_page(h.console, v.page), console::ScriptExhausted);
  const auto lines = info::page_lines(v.page);
  const console::Frame& screen = h.console.screen();
  for (int row = 0; row < console::screen_rows; ++row) {
    const auto index = static_cast<std::size_t>(row);
    // Rows beyond the last line must be blank; the size check also keeps the index within the
    // lines.
    EXPECT_EQ(screen.text(row), padded(index < lines.size() ? lines[index] : "")) << "row " << row;
  }
  EXPECT_EQ(screen.cursor_row, v.cursor_row);
  EXPECT_EQ(screen.cursor_col, v.cursor_col);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageWhileWaiting,
                         ::testing::Values(WaitingView{Page::program_page, "program_page", 24, 14},
                                           WaitingView{Page::notice_page, "notice_page", 23, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
