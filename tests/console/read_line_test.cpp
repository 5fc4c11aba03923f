/*
 * Checks line input: which string a script of keys produces, and what the echo looks like during
 * and after editing. The fixture prints a prompt, then each test queues keys and calls read_line,
 * which edits at the cursor until Enter returns the text or a cancelling key returns no value. The
 * echo is read back from the screen at the column where the prompt ended, so the prompt and that
 * column must change together.
 */
#include <optional>
#include <string>

#include "console/pc_keys.h"
#include "console_fixture.h"

namespace console_test {
namespace {

namespace k = console::pc_keys;

// A prompt in an unframed window at screen row 2; the line is read right after it.
struct ReadLine : ConsoleTest {
  // "Value: " fills columns 0-6 and the separate blank column 7, so the first typed character
  // lands in column 8.
  static constexpr int start_col = 8;
  void SetUp() override {
    ASSERT_TRUE(con.open_window(5, {0x1E, 0}, "", {2, 0, 3, 40}));
    con.put_text("Value: ");
    con.put_text(" ");
  }
  std::string echoed(int length) const { return text(2, start_col, length); }
};

struct LineCase {
  const char* name;
  console::KeyScript keys;
  // No value means the input was cancelled, which differs from the empty string that Enter alone
  // gives.
  std::optional<std::string> result;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ReadLineKeys : public ReadLine, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReadLineKeys, GiveTheEditedLine) {
  device.push_keys(GetParam().keys);
  EXPECT_EQ(con.read_line(), GetParam().result);
  // Keys left over would mean that read_line stopped too early.
  EXPECT_EQ(device.keys_left(), 0u);
}

// Ctrl+Z cancels only while the line is empty, even if it was emptied by erasing; with text
// present it is ignored. The limit is 127 characters: of 130 typed, the last three are dropped. A
// full line can still shrink: backspace leaves 126, "y" fills it again and "z" is dropped.
INSTANTIATE_TEST_SUITE_P(
    ReadLine, ReadLineKeys,
    ::testing::Values(
        LineCase{"typed", "abc\r", "abc"}, LineCase{"enter_alone", "\r", ""},
        LineCase{"backspace", keys({"abc", k::backspace, "\r"}), "ab"},
        LineCase{"backspace_at_start", keys({k::backspace, "a", k::home, k::backspace, "\r"}), "a"},
        LineCase{"insert_in_the_middle", keys({"abc", k::left, k::left, "X\r"}), "aXbc"},
        LineCase{"home_and_end", keys({"abc", k::home, "X", k::end, "Y\r"}), "XabcY"},
        LineCase{"left_stops_at_start", keys({"ab", k::left, k::left, k::left, "X\r"}), "Xab"},
        LineCase{"right_stops_at_end", keys({"ab", k::home, k::right, k::right, k::right, "X\r"}),
                 "abX"},
        LineCase{"del_under_cursor", keys({"abc", k::home, k::del, "\r"}), "bc"},
        LineCase{"del_at_end", keys({"abc", k::del, "\r"}), "abc"},
        LineCase{"backspace_mid_line", keys({"abcd", k::left, k::backspace, "\r"}), "abd"},
        // The scan codes of other extended keys (72 is 'H', 59 is ';') must not be typed.
        LineCase{"other_extended_keys", keys({"a", k::up, k::f1, k::pgdn, "b\r"}), "ab"},
        LineCase{"control_characters", keys({"\x01", "a", k::tab, "\x7f", "\x05", "b\r"}), "ab"},
        LineCase{"cp437_letters", "\x81\x94\r", "\x81\x94"},
        LineCase{"presses_ignored",
                 "a" + console::press_at(2, 8) + "b" + console::press_at(24, 79) + "\r", "ab"},
        LineCase{"esc", "abc\x1b", std::nullopt}, LineCase{"esc_on_empty", "\x1b", std::nullopt},
        LineCase{"ctrl_z_on_empty", keys({k::ctrl_z}), std::nullopt},
        LineCase{"ctrl_z_after_erasing", keys({"a", k::backspace, k::ctrl_z}), std::nullopt},
        LineCase{"ctrl_z_with_text", keys({"a", k::ctrl_z, "b\r"}), "ab"},
        LineCase{"at_most_127", std::string(130, 'x') + "\r", std::string(127, 'x')},
        LineCase{"full_line_still_edits", keys({std::string(127, 'x'), k::backspace, "y", "z\r"}),
                 std::string(126, 'x') + "y"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ReadLine, EchoesAfterThePromptInTheWindowAttribute) {
  device.push_keys("ab\r");
  ASSERT_EQ(con.read_line(), "ab");
  EXPECT_EQ(text(2, 0, 12), "Value:  ab  ");
  EXPECT_TRUE(all_attr(2, start_col, 1, 2, 0x1E));
  con.put_text("!");  // the cursor ends after the line
  EXPECT_EQ(echoed(3), "ab!");
}

TEST_F(ReadLine, ErasedCharactersLeaveNothingBehind) {
  // "abcd" loses "a" to Del and "d" to Backspace. The line gets shorter by two, so the echo has to
  // blank the two cells it no longer uses.
  device.push_keys(keys({"abcd", k::home, k::del, k::end, k::backspace, "\r"}));
  ASSERT_EQ(con.read_line(), "bc");
  EXPECT_EQ(echoed(5), "bc   ");
}

TEST_F(ReadLine, TheCursorShowsAtTheEditPoint) {
  // No Enter is queued, so read_line is still waiting when the keys run out and the last frame
  // shows the edit in progress. Three letters and one step left put the cursor at offset 2.
  device.push_keys(keys({"abc", k::left}));
  run_until_keys_run_out([&] { con.read_line(); });
  EXPECT_TRUE(device.last_frame().cursor_visible);
  EXPECT_EQ(device.last_frame().cursor_row, 2);
  EXPECT_EQ(device.last_frame().cursor_col, start_col + 2);
  EXPECT_EQ(device.last_frame().text(2, start_col, 3), "abc");
}

TEST_F(ReadLine, EscLeavesTheEchoAsItIs) {
  device.push_keys("abc\x1b");
  EXPECT_EQ(con.read_line(), std::nullopt);
  EXPECT_EQ(echoed(3), "abc");
}

TEST_F(ReadLine, ALineLongerThanTheWindowKeepsAllItsCharacters) {
  const std::string line(50, 'q');
  device.push_keys(line + "\r");
  EXPECT_EQ(con.read_line(), line);
  // The window is 40 columns wide and input starts at 8, so 32 of the 50 characters fit; the rest
  // are kept in the result but not shown.
  EXPECT_EQ(echoed(32), std::string(32, 'q'));
  EXPECT_EQ(ch(2, 40), ' ');  // nothing spills past the window
}

}  // namespace
}  // namespace console_test
