/*
 * Checks the window model: opening, selecting, closing, recolouring and framing windows, and what
 * the screen shows where they overlap. Windows form a stack whose last entry is current and in
 * front, and calls such as put_text or close_window act on that one. Each window keeps its own
 * text, colours and cursor while covered, so tests stack windows on the same cells, reorder or
 * close them, and read the screen for what reappears. Refused calls are compared with a frame
 * saved beforehand, to prove that nothing changed.
 */
#include <string>
#include <vector>

#include "console_fixture.h"

namespace console_test {
namespace {

using console::WindowInfo;

// Code page 437 single-line box characters: the corners, then the horizontal and vertical edges.
constexpr std::uint8_t tl = 0xDA, tr = 0xBF, bl = 0xC0, br = 0xD9, hz = 0xC4, vt = 0xB3;

using WindowModel = ConsoleTest;

TEST_F(WindowModel, FramedWindowHasBordersInFrameAttrAndBlankInterior) {
  // The last four numbers are row, column, height and width of the outer rectangle, frame
  // included. Here it covers rows 2-5 and columns 3-8, which leaves an interior of rows 3-4 and
  // columns 4-7.
  ASSERT_TRUE(con.open_window(5, {0x1E, 0x4F}, "", {2, 3, 4, 6}));
  EXPECT_EQ(ch(2, 3), tl);
  EXPECT_EQ(ch(2, 8), tr);
  EXPECT_EQ(ch(5, 3), bl);
  EXPECT_EQ(ch(5, 8), br);
  EXPECT_EQ(text(2, 4, 4), std::string(4, char(hz)));
  EXPECT_EQ(ch(3, 3), vt);
  EXPECT_EQ(ch(4, 8), vt);
  EXPECT_TRUE(all_attr(2, 3, 1, 6, 0x4F));
  EXPECT_TRUE(all_attr(3, 4, 2, 4, 0x1E));
  EXPECT_EQ(text(3, 4, 4), "    ");
  // Around the window the screen is blank: space in 0x07.
  EXPECT_EQ(text(1, 0, 80), std::string(80, ' '));
  EXPECT_TRUE(all_attr(6, 0, 1, 80, 0x07));
}

struct TitleCase {
  int width;
  std::string title;
  // Half the free width, rounded down, and at least 1 to spare the corner: for "Odd" in width 20,
  // (20 - 3) / 2 gives 8.
  int start;          // column of the title's first character within the top border
  std::string shown;  // what of it shows
};

void PrintTo(const TitleCase& t, std::ostream* os) {
  *os << "width " << t.width << ", \"" << t.title << '"';
}

class Titles : public ConsoleTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Titles, CentredAndCutToTheBorder) {
  const TitleCase& t = GetParam();
  ASSERT_TRUE(con.open_window(7, {7, 0x70}, t.title, {0, 10, 3, t.width}));
  EXPECT_EQ(text(0, 10 + t.start, static_cast<int>(t.shown.size())), t.shown);
  EXPECT_EQ(ch(0, 10), tl);
  EXPECT_EQ(ch(0, 10 + t.width - 1), tr);
  // A title that starts at 1 touches the corner, so there is no edge character before it to check.
  if (t.start > 1) {
    EXPECT_EQ(ch(0, 10 + t.start - 1), hz);
  }
  EXPECT_EQ(con.query_window().title, t.title);  // reported whole, as given
}

// The corners stay, so a title has width - 2 cells: width 10 shows eight of "123456789AB", and
// width 3 shows one character.
INSTANTIATE_TEST_SUITE_P(WindowModel, Titles,
                         ::testing::Values(TitleCase{20, "Menu", 8, "Menu"},
                                           TitleCase{20, "Odd", 8, "Odd"},
                                           TitleCase{10, "12345678", 1, "12345678"},
                                           TitleCase{10, "123456789AB", 1, "12345678"},
                                           TitleCase{3, "xyz", 1, "x"},
                                           TitleCase{21, " Title ", 7, " Title "}));

TEST_F(WindowModel, QueryReportsAsOpenedWithAttributesAsGiven) {
  ASSERT_TRUE(con.open_window(101, {0x1234, -3}, "T", {1, 2, 5, 9}));
  const WindowInfo w = con.query_window();
  EXPECT_EQ(w.number, 101);
  EXPECT_EQ(w.attr, 0x1234);
  EXPECT_EQ(w.frame_attr, -3);
  EXPECT_EQ(w.title, "T");
  EXPECT_EQ(w.row, 1);
  EXPECT_EQ(w.col, 2);
  EXPECT_EQ(w.height, 5);
  EXPECT_EQ(w.width, 9);
  EXPECT_EQ(attr(2, 3), 0x34);  // the screen shows the low 8 bits
  // The low byte of -3 is 0xFD, though the query still reports -3.
  EXPECT_EQ(attr(1, 2), 0xFD);
}

TEST_F(WindowModel, NewWindowCoversOthersOnlyWhereItLies) {
  ASSERT_TRUE(con.open_window(32, {0x17, 0}, "", {0, 0, 25, 80}));
  con.put_text("background");
  ASSERT_TRUE(con.open_window(30, {0x20, 0}, "", {0, 4, 2, 3}));
  // The new window blanks columns 4-6, the "gro" of "background".
  EXPECT_EQ(text(0, 0, 10), "back   und");
  EXPECT_TRUE(all_attr(0, 4, 2, 3, 0x20));
  EXPECT_EQ(attr(0, 3), 0x17);
  EXPECT_EQ(attr(2, 4), 0x17);
  EXPECT_EQ(con.window_stack(), (std::vector<int>{32, 30}));
}

TEST_F(WindowModel, SelectBringsTheWindowBackAsLastLeft) {
  ASSERT_TRUE(con.open_window(1, {0x17, 0}, "", {0, 0, 3, 10}));
  con.put_text("one");
  // It has the same rectangle as window 1, so whichever of the two is further front hides the
  // other completely.
  ASSERT_TRUE(con.open_window(2, {0x27, 0}, "", {0, 0, 3, 10}));
  con.put_text("two");
  ASSERT_TRUE(con.open_window(3, {0x37, 0}, "", {5, 0, 3, 10}));
  ASSERT_TRUE(con.select_window(1));
  // Selecting moves a window to the end of the stack and leaves the others in their order.
  EXPECT_EQ(con.window_stack(), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(text(0, 0, 5), "one  ");
  con.put_text("+");  // the cursor was kept with the window
  EXPECT_EQ(text(0, 0, 5), "one+ ");
  ASSERT_TRUE(con.select_window(2));
  EXPECT_EQ(text(0, 0, 5), "two  ");
  EXPECT_EQ(con.query_window().number, 2);
}

TEST_F(WindowModel, SelectingAnUnknownNumberFailsAndChangesNothing) {
  ASSERT_TRUE(con.open_window(1, {0x17, 0}, "", {0, 0, 3, 10}));
  // The two windows cover the same cells in different colours, so a wrong change of order would
  // show on the screen.
  ASSERT_TRUE(con.open_window(2, {0x27, 0}, "", {0, 0, 3, 10}));
  const console::Frame before = screen();
  EXPECT_FALSE(con.select_window(9));
  EXPECT_EQ(con.query_window().number, 2);
  EXPECT_EQ(con.window_stack(), (std::vector<int>{1, 2}));
  EXPECT_EQ(screen(), before);
}

TEST_F(WindowModel, ClosingShowsWhatLayBeneathOrBlanks) {
  ASSERT_TRUE(con.open_window(32, {0x17, 0}, "", {0, 0, 10, 40}));
  con.put_text("under the window");
  const console::Frame before = screen();
  // This window reaches past the one beneath it, to row 11 and column 54. Closing it must restore
  // the covered text and also blank the cells where no window lies.
  ASSERT_TRUE(con.open_window(5, {0x70, 0x70}, "Box", {0, 5, 12, 50}));
  con.put_text("over");
  ASSERT_TRUE(con.close_window());
  EXPECT_EQ(screen(), before);
  ASSERT_TRUE(con.close_window());
  EXPECT_EQ(screen(), console::Frame{});
  EXPECT_EQ(con.window_count(), 0);
}

TEST_F(WindowModel, SameNumberGivesAFurtherWindowHidingTheOlder) {
  ASSERT_TRUE(con.open_window(8, {7, 0}, "", {0, 0, 1, 10}));
  con.put_text("older");
  ASSERT_TRUE(con.open_window(9, {7, 0}, "", {0, 0, 1, 10}));
  ASSERT_TRUE(con.open_window(8, {7, 0}, "", {0, 0, 1, 10}));
  con.put_text("newer");
  // The stack is now older 8, newer 8, 9. Selecting 8 has to pick the newer one; the older can be
  // selected only after the newer is closed.
  ASSERT_TRUE(con.select_window(9));
  ASSERT_TRUE(con.select_window(8));
  EXPECT_EQ(text(0, 0, 5), "newer");
  ASSERT_TRUE(con.close_window());  // back to 9, which was current when it opened
  ASSERT_TRUE(con.select_window(8));
  EXPECT_EQ(text(0, 0, 5), "older");
}

// Each scenario ends with a close; the window named is the one that must then be current and
// in front.
struct CloseCase {
  const char* name;
  std::vector<int> steps;  // n > 0 opens window n; -n selects it; 0 closes the current one
  int current_after;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseRule : public ConsoleTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseRule, TheOpenerElseTheNewestLeftBecomesCurrent) {
  for (int step : GetParam().steps) {
    if (step > 0) {
      // The step number serves as window number, attribute and position. Windows with neighbouring
      // numbers overlap in one cell, so finding n's attribute in all four of its cells shows that
      // n is drawn in front.
      ASSERT_TRUE(con.open_window(step, {step, 0}, "", {step, step, 2, 2}));
    } else if (step < 0) {
      ASSERT_TRUE(con.select_window(-step));
    } else {
      ASSERT_TRUE(con.close_window());
    }
  }
  EXPECT_EQ(con.query_window().number, GetParam().current_after);
  EXPECT_EQ(con.window_stack().back(), GetParam().current_after);
  // The window in front shows whole again, over the others.
  const int n = GetParam().current_after;
  EXPECT_TRUE(all_attr(n, n, 2, 2, static_cast<std::uint8_t>(n)));
}

// In "opener_gone", closing 2 makes its opener 1 current. Selecting 3 then gives the stack 4, 1,
// 3, and after the last close 1 would be in front, but 4 was opened later and wins. In
// "opener_number_reused", the second window 2 is opened after the first is closed. Window 3 still
// belongs to the first, so closing it leads to 4, the newest, and not to the new 2.
INSTANTIATE_TEST_SUITE_P(
    WindowModel, CloseRule,
    ::testing::Values(CloseCase{"plain", {1, 2, 3, 0}, 2},
                      // 3 was opened while 1 was current, and 2 has been in front since.
                      CloseCase{"opener_not_front", {1, 2, -1, 3, -2, -3, 0}, 1},
                      // 3's opener 2 is gone: the newest window left is 4, not the front one.
                      CloseCase{"opener_gone", {1, 2, 3, 4, -2, 0, -1, -3, 0}, 4},
                      // A new window with the opener's number is not the opener.
                      CloseCase{"opener_number_reused", {1, 2, 3, -2, 0, 2, 4, -3, 0}, 4}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(WindowModel, AtMostThirtyOneWindows) {
  for (int i = 1; i <= console::Console::max_windows; ++i)
    ASSERT_TRUE(con.open_window(i, {i, 0}, "", {0, i, 1, 1})) << i;
  // All 31 places are taken, so the next open has to fail without touching stack or screen;
  // closing one window frees a place.
  const console::Frame before = screen();
  EXPECT_FALSE(con.open_window(40, {0x40, 0}, "", {5, 5, 3, 3}));
  EXPECT_EQ(con.window_count(), 31);
  EXPECT_EQ(con.query_window().number, 31);
  EXPECT_EQ(screen(), before);
  ASSERT_TRUE(con.close_window());
  EXPECT_TRUE(con.open_window(40, {0x40, 0}, "", {5, 5, 3, 3}));
}

struct BadOpen {
  const char* name;
  int number, frame_attr, row, col, height, width;
};

void PrintTo(const BadOpen& b, std::ostream* os) { *os << b.name; }

class RefusedOpen : public ConsoleTest, public ::testing::WithParamInterface<BadOpen> {};

TEST_P(RefusedOpen, FailsAndChangesNothing) {
  // A background over the whole screen makes a stray cell drawn by a refused open visible.
  ASSERT_TRUE(con.open_window(32, {0x17, 0}, "", {0, 0, 25, 80}));
  const console::Frame before = screen();
  const BadOpen& b = GetParam();
  EXPECT_FALSE(
      con.open_window(b.number, {0x70, b.frame_attr}, "x", {b.row, b.col, b.height, b.width}));
  EXPECT_EQ(con.window_stack(), std::vector<int>{32});
  EXPECT_EQ(screen(), before);
}

// A window must lie wholly on the 25 by 80 screen: 20 + 6 rows and 75 + 6 columns each go one too
// far. A frame uses two rows, so height 2 leaves no interior. Numbers run from 1 to 127.
INSTANTIATE_TEST_SUITE_P(WindowModel, RefusedOpen,
                         ::testing::Values(BadOpen{"past_bottom", 5, 7, 20, 0, 6, 10},
                                           BadOpen{"past_right", 5, 7, 0, 75, 3, 6},
                                           BadOpen{"negative_row", 5, 0, -1, 0, 3, 6},
                                           BadOpen{"negative_col", 5, 0, 0, -1, 3, 6},
                                           BadOpen{"empty", 5, 0, 0, 0, 0, 6},
                                           BadOpen{"frame_without_interior", 5, 7, 0, 0, 2, 10},
                                           BadOpen{"number_zero", 0, 7, 0, 0, 3, 3},
                                           BadOpen{"number_past_127", 128, 7, 0, 0, 3, 3}),
                         [](const auto& test) { return std::string(test.param.name); });

// These are the limits that must still be accepted: one cell in the last corner, the smallest
// framed window (3 by 3, ending exactly at row 24 and column 79), and the full screen.
TEST_F(WindowModel, EdgeSizedWindowsOpen) {
  EXPECT_TRUE(con.open_window(1, {7, 0}, "", {24, 79, 1, 1}));
  EXPECT_TRUE(con.open_window(2, {7, 7}, "", {22, 77, 3, 3}));
  EXPECT_TRUE(con.open_window(32, {7, 0}, "", {0, 0, 25, 80}));
}

TEST_F(WindowModel, RecolorChangesAttributesOnlyAndLeavesTheFrame) {
  ASSERT_TRUE(con.open_window(5, {0x1E, 0x4F}, "", {2, 3, 4, 6}));
  con.put_text("abcd");
  // The window keeps 0x162 as given, while its cells show the low byte 0x62.
  con.recolor_window(0x162);
  EXPECT_EQ(text(3, 4, 4), "abcd");
  EXPECT_TRUE(all_attr(3, 4, 2, 4, 0x62));
  EXPECT_TRUE(all_attr(2, 3, 1, 6, 0x4F));
  EXPECT_EQ(con.query_window().attr, 0x162);
  con.put_text("e");  // later text takes the new colour too (the cursor stayed at the edge)
  // "abcd" filled the four columns, so the "e" was dropped. Only text on a fresh row can show that
  // new characters take the new colour.
  con.move_cursor(1, 0);
  con.put_text("z");
  EXPECT_EQ(attr(4, 4), 0x62);
}

TEST_F(WindowModel, ClearBlanksTheInteriorAndHomesTheCursor) {
  ASSERT_TRUE(con.open_window(5, {0x1E, 0x4F}, "", {2, 3, 4, 6}));
  // The painted row must come back in the window's attribute, so clearing has to reset colours as
  // well as characters.
  con.paint_field(1, 0, 4, 0x55);
  con.put_text("ab");
  con.put_newline();
  con.put_text("cd");
  con.clear_window();
  EXPECT_EQ(text(3, 4, 4), "    ");
  EXPECT_EQ(text(4, 4, 4), "    ");
  EXPECT_TRUE(all_attr(3, 4, 2, 4, 0x1E));
  con.put_text("X");
  EXPECT_EQ(ch(3, 4), 'X');
}

// The frame comes and goes around a fixed interior; the cells freed show what lies beneath.
TEST_F(WindowModel, FrameShrinksAndGrowsAroundAFixedInterior) {
  ASSERT_TRUE(con.open_window(32, {0x17, 0}, "", {0, 0, 25, 80}));
  con.put_text("1234567890");
  ASSERT_TRUE(con.open_window(5, {0x30, 0x4F}, "Hi", {0, 2, 4, 6}));
  con.put_text("ab");
  // Attribute 0 means no frame. The outer rectangle shrinks by one cell on each side, from 4 by 6
  // at (0, 2) to the interior's 2 by 4 at (1, 3), and the top row uncovers the background text.
  con.frame_window(0);
  EXPECT_EQ(text(0, 0, 10), "1234567890");
  EXPECT_EQ(text(1, 3, 4), "ab  ");
  EXPECT_TRUE(all_attr(1, 3, 2, 4, 0x30));
  EXPECT_EQ(attr(0, 3), 0x17);
  WindowInfo w = con.query_window();
  EXPECT_EQ(w.frame_attr, 0);
  EXPECT_EQ((std::vector<int>{w.row, w.col, w.height, w.width}), (std::vector<int>{1, 3, 2, 4}));

  // The rectangle grows back by the same cell on each side, and the title returns although it was
  // not shown in between.
  con.frame_window(0x2E);
  w = con.query_window();
  EXPECT_EQ((std::vector<int>{w.row, w.col, w.height, w.width}), (std::vector<int>{0, 2, 4, 6}));
  EXPECT_EQ(ch(0, 2), tl);
  EXPECT_EQ(text(0, 4, 2), "Hi");
  EXPECT_TRUE(all_attr(0, 2, 1, 6, 0x2E));
  EXPECT_EQ(text(1, 3, 4), "ab  ");
  con.put_text("c");  // the cursor did not move either
  EXPECT_EQ(text(1, 3, 4), "abc ");
}

TEST_F(WindowModel, NewFrameAttributeRedrawsFrameAndTitle) {
  ASSERT_TRUE(con.open_window(5, {0x30, 0x4F}, "Hi", {0, 2, 4, 6}));
  // The frame is only recoloured here: the window had one already, so its size and position must
  // not change.
  con.frame_window(0x1A);
  EXPECT_TRUE(all_attr(0, 2, 4, 1, 0x1A));
  EXPECT_TRUE(all_attr(0, 2, 1, 6, 0x1A));
  EXPECT_EQ(text(0, 4, 2), "Hi");
  EXPECT_EQ(con.query_window().frame_attr, 0x1A);
  EXPECT_EQ(con.query_window().height, 4);
}

TEST_F(WindowModel, UnframedWindowAtTheScreenEdgeGrowsAFramePartlyOffScreen) {
  ASSERT_TRUE(con.open_window(32, {0x17, 0}, "", {0, 0, 25, 80}));
  con.put_text("corner");
  // The interior already fills the screen, so the frame lies wholly outside it. Unlike
  // open_window, which refuses a negative row, frame_window accepts this and the query reports row
  // -1.
  con.frame_window(0x70);
  EXPECT_EQ(text(0, 0, 6), "corner");  // the interior stays; the frame shows only on screen
  EXPECT_EQ(con.query_window().row, -1);
  con.frame_window(0);
  // The position off the screen is kept and not clamped to 0, so removing the frame brings the
  // window back to exactly where it was.
  EXPECT_EQ(con.query_window().row, 0);
  EXPECT_EQ(text(0, 0, 6), "corner");
}

}  // namespace
}  // namespace console_test
