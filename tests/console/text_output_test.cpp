/*
 * Checks how text, tabs, numbers, newlines and fields land inside a window. Each test writes
 * through the console at interior coordinates and reads the cells back at screen coordinates,
 * which are one row and one column further on because of the frame. Text calls share the window's
 * cursor and clip at the right edge, while the field calls take their own position and leave the
 * cursor alone.
 */
#include <string>

#include "console_fixture.h"

namespace console_test {
namespace {

// A framed window whose interior is 3 rows by 10 columns at screen (1, 1).
struct TextOutput : ConsoleTest {
  void SetUp() override { ASSERT_TRUE(con.open_window(5, {0x1E, 0x70}, "", {0, 0, 5, 12})); }
  // Reads interior row r across its full width of ten, so trailing blanks count in the
  // comparisons.
  std::string row(int r) const { return text(1 + r, 1, 10); }
};

TEST_F(TextOutput, TextPastTheRightEdgeIsDroppedAndTheCursorStaysThere) {
  con.put_text("0123456789AB");
  EXPECT_EQ(row(0), "0123456789");
  EXPECT_EQ(ch(1, 11), 0xB3);  // the frame is untouched
  EXPECT_EQ(row(1), "          ");
  // The cursor is still at the edge, so this is dropped too; only a newline or a cursor move makes
  // room again.
  con.put_text("Z");
  EXPECT_EQ(row(0), "0123456789");
  con.put_newline();
  con.put_text("next");
  EXPECT_EQ(row(1), "next      ");
}

struct TabCase {
  std::string text;
  std::string shown;
};

// PrintToString escapes the tab characters, which would otherwise be invisible in the test output.
void PrintTo(const TabCase& t, std::ostream* os) { *os << ::testing::PrintToString(t.text); }

class Tabs : public TextOutput, public ::testing::WithParamInterface<TabCase> {};

// Tabs blank the cells they pass over, so old text does not show through.
TEST_P(Tabs, GoToTheNextMultipleOfEight) {
  // Filling the row first tells blanked cells from untouched ones.
  con.put_text("##########");
  con.move_cursor(0, 0);
  con.put_text(GetParam().text);
  EXPECT_EQ(row(0), GetParam().shown);
}

// In "\tx" the tab blanks columns 0-7, "x" lands in 8 and the old "#" survives in 9. From column 8
// the next stop is 16, past the ten-column interior, so the tab blanks 8 and 9 and "x" is dropped.
INSTANTIATE_TEST_SUITE_P(
    TextOutput, Tabs,
    ::testing::Values(TabCase{"\tx", "        x#"}, TabCase{"abc\tx", "abc     x#"},
                      TabCase{"1234567\tx", "1234567 x#"}, TabCase{"12345678\tx", "12345678  "},
                      TabCase{"\t\tx", "          "}, TabCase{"a\t", "a       ##"}));

struct NumberCase {
  int value;
  std::string shown;
};

void PrintTo(const NumberCase& n, std::ostream* os) { *os << n.value; }

class Numbers : public TextOutput, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(Numbers, DecimalWithMinusBeforeNegatives) {
  con.put_text("=");
  con.put_number(GetParam().value);
  // The bar marks where the number left the cursor. After "=", the ten digits of 1234567890
  // overrun the row, so the last digit and the bar are lost.
  con.put_text("|");
  EXPECT_EQ(row(0), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(TextOutput, Numbers,
                         ::testing::Values(NumberCase{0, "=0|       "},
                                           NumberCase{-7, "=-7|      "},
                                           NumberCase{32767, "=32767|   "},
                                           NumberCase{-32768, "=-32768|  "},
                                           NumberCase{1234567890, "=123456789"}));

TEST_F(TextOutput, NewlineAtTheBottomScrollsTheInteriorOnly) {
  con.put_text("one");
  con.put_newline();
  con.put_text("two");
  con.put_newline();
  con.put_text("three");
  // Painting the bottom row gives it an attribute of its own, which shows whether scrolling moves
  // colours along with characters and whether the new row wrongly inherits them.
  con.paint_field(2, 0, 10, 0x4E);
  con.put_newline();
  EXPECT_EQ(row(0), "two       ");
  EXPECT_EQ(row(1), "three     ");
  EXPECT_EQ(row(2), "          ");
  EXPECT_TRUE(all_attr(3, 1, 1, 10, 0x1E));  // the new line comes in blank in the window attr
  EXPECT_TRUE(all_attr(2, 1, 1, 10, 0x4E));  // the painted line moved up with its colours
  EXPECT_EQ(ch(0, 0), 0xDA);
  EXPECT_EQ(ch(4, 0), 0xC0);
  con.put_text("four");
  EXPECT_EQ(row(2), "four      ");
}

TEST_F(TextOutput, NewlineInOneRowWindowScrollsIt) {
  ASSERT_TRUE(con.open_window(6, {0x07, 0}, "", {10, 0, 1, 5}));
  con.put_text("abc");
  // The only row is also the bottom one, so its text scrolls out at once.
  con.put_newline();
  EXPECT_EQ(text(10, 0, 5), "     ");
  con.put_text("d");
  EXPECT_EQ(text(10, 0, 5), "d    ");
}

TEST_F(TextOutput, PaintFieldChangesAttributesOnly) {
  con.put_text("abcdef");
  // Only the low eight bits reach the screen, so 0x14F shows as 0x4F. Columns 2-4 of the interior
  // are screen columns 3-5.
  con.paint_field(0, 2, 3, 0x14F);
  EXPECT_EQ(row(0), "abcdef    ");
  EXPECT_TRUE(all_attr(1, 3, 1, 3, 0x4F));
  EXPECT_EQ(attr(1, 2), 0x1E);
  EXPECT_EQ(attr(1, 6), 0x1E);
  con.put_text("g");  // the cursor stayed after "abcdef"
  EXPECT_EQ(row(0), "abcdefg   ");
}

struct FieldCase {
  int col;
  int length;
  std::string text;
  std::string shown;
};

void PrintTo(const FieldCase& f, std::ostream* os) {
  *os << "col " << f.col << ", length " << f.length << ", \"" << f.text << '"';
}

class WriteField : public TextOutput, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(WriteField, CharactersOnlyPaddedWithBlanks) {
  con.put_text("##########");
  // An attribute unlike the window's own shows that write_field leaves colours as they were.
  con.paint_field(1, 0, 10, 0x5A);
  // The cursor is parked away from the field; the "c" written later must land here, at screen (3,
  // 5).
  con.move_cursor(2, 4);
  const FieldCase& f = GetParam();
  con.write_field(1, f.col, f.length, f.text);
  EXPECT_EQ(row(1), f.shown);
  EXPECT_TRUE(all_attr(2, 1, 1, 10, 0x5A));
  con.put_text("c");
  EXPECT_EQ(ch(3, 5), 'c');
}

// The text is cut to the field length, and the field to the window: from column 7 only three of
// its six cells exist. Length 0 writes nothing.
INSTANTIATE_TEST_SUITE_P(TextOutput, WriteField,
                         ::testing::Values(FieldCase{0, 5, "ab", "ab        "},
                                           FieldCase{2, 3, "abcdef", "  abc     "},
                                           FieldCase{7, 6, "abcdef", "       abc"},
                                           FieldCase{3, 0, "abc", "          "}));

TEST_F(TextOutput, MoveCursorPlacesTextInInteriorCoordinates) {
  // This is the last interior cell, screen (3, 10): "x" fits, and "y" must not overwrite the
  // border beside it.
  con.move_cursor(2, 9);
  con.put_text("xy");
  EXPECT_EQ(ch(3, 10), 'x');
  EXPECT_EQ(ch(3, 11), 0xB3);
}

}  // namespace
}  // namespace console_test
