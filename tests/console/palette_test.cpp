#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "console_fixture.h"

namespace console_test {
namespace {

namespace k = console::pc_keys;
using console::press_at;

const std::string alt_r = std::string("\0\x13", 2);  // scan code 19, the code of Ctrl+S
const std::string alt_o = std::string("\0\x18", 2);  // scan code 24, the code of Ctrl+X

std::string repeat(std::string_view key, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += key;
  return out;
}

// A background and a framed target window (rows 2-11, columns 20-49), partly under where
// the palette opens (rows 4-23, columns 0-29).
struct Palette : ConsoleTest {
  void SetUp() override {
    ASSERT_TRUE(con.open_window(32, {0x17, 0}, "", {0, 0, 25, 80}));
    con.put_text("screen text");
  }
  void open_target(int attr = 0x1E, int frame_attr = 0x4F) {
    ASSERT_TRUE(con.open_window(30, {attr, frame_attr}, "Puzzle", {2, 20, 10, 30}));
    con.put_text("inside");
  }
  // The palette's value cell: rows 6 + fg, columns 2 + 3 * bg.
  static int cell_row(int v) { return 6 + v % 16; }
  static int cell_col(int v) { return 2 + 3 * (v / 16); }
  std::string title_row() const { return text(4, 0, 30); }
};

struct PickCase {
  const char* name;
  int start;
  console::KeyScript keys;
  int result;
};

void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class PickKeys : public Palette, public ::testing::WithParamInterface<PickCase> {};

TEST_P(PickKeys, SetTheInteriorColour) {
  open_target(GetParam().start, 0x4F);
  device.push_keys(GetParam().keys);
  con.pick_colors(console::PaletteTarget::interior);
  EXPECT_EQ(device.keys_left(), 0u);
  EXPECT_EQ(con.query_window().number, 30);
  EXPECT_EQ(con.query_window().attr, GetParam().result);
  EXPECT_EQ(con.query_window().frame_attr, 0x4F);
  EXPECT_EQ(con.window_stack(), (std::vector<int>{32, 30}));
}

INSTANTIATE_TEST_SUITE_P(
    Palette, PickKeys,
    ::testing::Values(
        PickCase{"enter_keeps", 0x1E, "\r", 0x1E},
        PickCase{"down_raises_foreground", 0x17, keys({k::down, "\r"}), 0x18},
        PickCase{"up_lowers_foreground", 0x17, keys({k::up, "\r"}), 0x16},
        PickCase{"right_raises_background", 0x17, keys({k::right, "\r"}), 0x27},
        PickCase{"left_lowers_background", 0x17, keys({k::left, "\r"}), 0x07},
        PickCase{"control_keys", 0x33,
                 keys({k::ctrl_e, k::ctrl_e, k::ctrl_d, k::ctrl_x, k::ctrl_s, k::ctrl_s, "\r"}),
                 0x22},
        PickCase{"up_at_0", 0x40, keys({k::up, "\r"}), 0x40},
        PickCase{"down_at_15", 0x4F, keys({k::down, "\r"}), 0x4F},
        PickCase{"left_at_0", 0x09, keys({k::left, "\r"}), 0x09},
        PickCase{"right_at_7", 0x79, keys({k::right, "\r"}), 0x79},
        PickCase{"down_runs_to_15", 0x00, repeat(k::down, 20) + "\r", 0x0F},
        PickCase{"right_runs_to_7", 0x05, repeat(k::right, 9) + "\r", 0x75},
        PickCase{"esc_restores", 0x17, keys({k::down, k::right, "\x1b"}), 0x17},
        PickCase{"other_keys_ignored", 0x17, keys({"a", k::f1, k::home, " ", "\t", "\r"}), 0x17},
        PickCase{"extended_taken_whole", 0x17, keys({alt_r, alt_o, "\r"}), 0x17},
        // Stored settings may hold any 16-bit value: it is kept until a key moves it,
        // and Esc brings back the exact value.
        PickCase{"wide_value_kept", 0x1F7, "\r", 0x1F7},
        PickCase{"wide_value_moved", 0x1F7, keys({k::up, "\r"}), 0x76},
        PickCase{"wide_value_at_limit", 0x1F7, keys({k::right, "\r"}), 0x1F7},
        PickCase{"wide_value_esc", 0x1F7, keys({k::up, k::left, "\x1b"}), 0x1F7},
        PickCase{"negative_value_esc", -2, keys({k::up, "\x1b"}), -2},
        PickCase{"negative_value_moved", -2, keys({k::up, "\r"}), 0x7D},
        // A press on a cell moves the highlight there; a press on the highlighted cell is
        // Enter. 0x2A is foreground 10 on background 2: row 16, columns 8-10.
        PickCase{"press_then_enter", 0x17, press_at(16, 9) + "\r", 0x2A},
        PickCase{"second_press_chooses", 0x17, press_at(16, 8) + press_at(16, 10), 0x2A},
        PickCase{"press_on_the_highlight_chooses", 0x17, press_at(13, 6), 0x17},
        PickCase{"press_then_arrow", 0x17, press_at(16, 9) + k::down + "\r", 0x2B},
        PickCase{"grid_corners", 0x17, press_at(6, 2) + press_at(21, 25) + "\r", 0x7F},
        PickCase{"off_the_grid_ignored", 0x17,
                 press_at(5, 5) + press_at(22, 5) + press_at(13, 1) + press_at(13, 26) +
                     press_at(4, 0) + press_at(12, 40) + press_at(0, 0) + "\r",
                 0x17},
        PickCase{"esc_after_press_restores", 0x17, press_at(16, 9) + "\x1b", 0x17},
        // The box of a wide value stands on its low seven bits: pressing there keeps it.
        PickCase{"wide_value_pressed_kept", 0x1F7, press_at(13, 23), 0x1F7},
        PickCase{"wide_value_pressed_away", 0x1F7, press_at(13, 20) + "\r", 0x67}),
    [](const auto& test) { return std::string(test.param.name); });

// A press recolours as the arrows do: the palette, the target and the stack alike.
TEST_F(Palette, APressShowsWhatTheArrowsToTheSameCellShow) {
  open_target(0x17, 0x4F);
  device.push_keys(keys({k::down, k::right}));
  run_until_keys_run_out([&] { con.pick_colors(console::PaletteTarget::interior); });
  const console::Frame by_arrows = screen();

  console::HeadlessDevice other;
  console::Console pressed(other);
  pressed.open_window(32, {0x17, 0}, "", {0, 0, 25, 80});
  pressed.put_text("screen text");
  pressed.open_window(30, {0x17, 0x4F}, "Puzzle", {2, 20, 10, 30});
  pressed.put_text("inside");
  other.push_keys(press_at(cell_row(0x28), cell_col(0x28)));
  EXPECT_THROW(pressed.pick_colors(console::PaletteTarget::interior), console::ScriptExhausted);
  EXPECT_EQ(pressed.screen(), by_arrows);
  EXPECT_EQ(pressed.window_stack(), con.window_stack());
}

TEST_F(Palette, FrameModeSetsTheFrameAndLeavesTheInterior) {
  open_target();
  device.push_keys(keys({k::up, k::left, "\r"}));
  con.pick_colors(console::PaletteTarget::frame);
  EXPECT_EQ(con.query_window().frame_attr, 0x3E);
  EXPECT_EQ(con.query_window().attr, 0x1E);
  EXPECT_TRUE(all_attr(2, 20, 1, 30, 0x3E));
  EXPECT_EQ(text(2, 32, 6), "Puzzle");
  EXPECT_TRUE(all_attr(3, 21, 8, 28, 0x1E));
}

// Black on black removes the frame; moving on brings it back around the same interior.
TEST_F(Palette, FrameModeAtZeroDropsTheFrame) {
  open_target(0x1E, 0x01);
  device.push_keys(keys({k::up}));
  run_until_keys_run_out([&] { con.pick_colors(console::PaletteTarget::frame); });
  EXPECT_EQ(text(2, 32, 6), "      ");  // the background shows where the frame was
  EXPECT_EQ(attr(2, 32), 0x17);
  EXPECT_EQ(text(3, 21, 6), "inside");
}

TEST_F(Palette, FrameModeRegrowsTheFrameAroundTheSameInterior) {
  open_target(0x1E, 0x01);
  device.push_keys(keys({k::up, k::down, "\r"}));
  con.pick_colors(console::PaletteTarget::frame);
  EXPECT_EQ(con.query_window().frame_attr, 1);
  EXPECT_EQ(con.query_window().row, 2);
  EXPECT_EQ(ch(2, 20), 0xDA);
  EXPECT_EQ(text(3, 21, 6), "inside");
}

TEST_F(Palette, StartsOnAZeroFrameForAnUnframedWindow) {
  ASSERT_TRUE(con.open_window(31, {0x1E, 0}, "", {5, 40, 1, 1}));
  device.push_keys(keys({k::right, "\r"}));
  con.pick_colors(console::PaletteTarget::frame);
  EXPECT_EQ(con.query_window().frame_attr, 0x10);
  EXPECT_EQ(con.query_window().row, 4);
  EXPECT_EQ(ch(4, 39), 0xDA);
}

TEST_F(Palette, DrawsTheGridTheBoxAndTheTitle) {
  open_target();
  run_until_keys_run_out([&] { con.pick_colors(console::PaletteTarget::interior); });
  EXPECT_EQ(con.window_stack().size(), 3u);
  // Frame in 2, rows 4-23, columns 0-29.
  EXPECT_EQ(ch(4, 0), 0xDA);
  EXPECT_EQ(ch(23, 29), 0xD9);
  EXPECT_EQ(attr(4, 0), 0x02);
  EXPECT_EQ(attr(23, 29), 0x02);
  EXPECT_EQ(attr(4, 30), 0x1E);  // the target, beside it
  // Every value in its own cell and attribute; blank rows above and below the grid.
  for (int v = 0; v < 128; ++v) {
    const bool under_box =
        cell_row(v) >= 19 && cell_row(v) <= 21 && cell_col(v) + 2 >= 4 && cell_col(v) <= 8;
    if (under_box) continue;
    EXPECT_EQ(text(cell_row(v), cell_col(v), 3), " x ") << v;
    EXPECT_TRUE(all_attr(cell_row(v), cell_col(v), 1, 3, static_cast<std::uint8_t>(v))) << v;
  }
  EXPECT_EQ(text(22, 1, 28), std::string(28, ' '));
  EXPECT_TRUE(all_attr(22, 1, 1, 28, 0x07));
  // The box around 0x1E: rows 19-21, columns 4-8.
  EXPECT_EQ(text(19, 4, 5), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(text(20, 4, 5), "\xB3 x \xB3");
  EXPECT_EQ(text(21, 4, 5), "\xC0\xC4\xC4\xC4\xD9");
  EXPECT_TRUE(all_attr(19, 4, 1, 5, 0x07));
  EXPECT_EQ(attr(20, 5), 0x1E);
  EXPECT_EQ(title_row().substr(5, 20), " Color selection 30 ");
  EXPECT_FALSE(device.last_frame().cursor_visible);
}

struct TitleCase {
  int value;
  int start;  // column of the title in the top border
  std::string title;
};

void PrintTo(const TitleCase& t, std::ostream* os) { *os << t.value; }

class PaletteTitle : public Palette, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(PaletteTitle, ShowsTheValuePadded) {
  open_target(GetParam().value);
  run_until_keys_run_out([&] { con.pick_colors(console::PaletteTarget::interior); });
  const std::string& t = GetParam().title;
  EXPECT_EQ(title_row().substr(static_cast<std::size_t>(GetParam().start), t.size()), t);
  EXPECT_EQ(static_cast<unsigned char>(title_row()[static_cast<std::size_t>(GetParam().start - 1)]),
            0xC4);
  EXPECT_EQ(static_cast<unsigned char>(title_row()[GetParam().start + t.size()]), 0xC4);
}

INSTANTIATE_TEST_SUITE_P(Palette, PaletteTitle,
                         ::testing::Values(TitleCase{0, 5, " Color selection 0  "},
                                           TitleCase{7, 5, " Color selection 7  "},
                                           TitleCase{99, 5, " Color selection 99 "},
                                           TitleCase{100, 4, " Color selection 100 "},
                                           TitleCase{127, 4, " Color selection 127 "},
                                           TitleCase{503, 4, " Color selection 503 "},
                                           TitleCase{-5, 5, " Color selection -5 "}));

TEST_F(Palette, TitleFollowsTheValue) {
  open_target(0x0F);
  device.push_keys(repeat(k::right, 7));
  run_until_keys_run_out([&] { con.pick_colors(console::PaletteTarget::interior); });
  EXPECT_EQ(title_row().substr(4, 21), " Color selection 127 ");
}

// After a key the target shows the value at once, and the palette stays in front of it.
TEST_F(Palette, RecoloursTheTargetLive) {
  open_target();
  device.push_keys(keys({k::down}));
  run_until_keys_run_out([&] { con.pick_colors(console::PaletteTarget::interior); });
  EXPECT_EQ(con.window_stack(), (std::vector<int>{32, 30, 128}));
  EXPECT_EQ(device.last_frame(), screen());
  EXPECT_TRUE(all_attr(3, 21, 1, 28, 0x1F));
  EXPECT_TRUE(all_attr(4, 30, 7, 19, 0x1F));
  EXPECT_EQ(text(3, 21, 6), "inside");
  EXPECT_EQ(attr(5, 21), 0x07);  // in the palette's interior
  // The box moved down one row; the grid came back where it was.
  EXPECT_EQ(text(19, 4, 5), "  x  ");
  EXPECT_EQ(text(20, 4, 5), "\xDA\xC4\xC4\xC4\xBF");
  EXPECT_EQ(text(21, 4, 5), "\xB3 x \xB3");
  EXPECT_EQ(attr(21, 5), 0x1F);
  EXPECT_EQ(title_row().substr(5, 20), " Color selection 31 ");
}

// A box on the top row of the grid reaches into the blank row above it; moving away must
// leave that row blank again.
TEST_F(Palette, AMovedBoxLeavesNothingBehind) {
  open_target(0x30);
  device.push_keys(keys({k::down, k::right}));
  run_until_keys_run_out([&] { con.pick_colors(console::PaletteTarget::interior); });
  EXPECT_EQ(text(5, 1, 28), std::string(28, ' '));
  EXPECT_TRUE(all_attr(5, 1, 1, 28, 0x07));
  EXPECT_EQ(text(7, 13, 5), "\xB3 x \xB3");  // now around 0x41
}

TEST_F(Palette, TheScreenUnderThePaletteComesBack) {
  open_target();
  const console::Frame before = screen();
  device.push_keys(keys({k::down, k::right, k::up, k::left, "\r"}));
  con.pick_colors(console::PaletteTarget::interior);
  EXPECT_EQ(screen().cells, before.cells);
  device.push_keys(keys({k::down, k::right, "\x1b"}));
  con.pick_colors(console::PaletteTarget::frame);
  EXPECT_EQ(screen().cells, before.cells);
  EXPECT_EQ(con.query_window().number, 30);
}

class WideStart : public Palette, public ::testing::WithParamInterface<int> {};

// A stored value beyond 0-127 must not draw the box outside the palette.
TEST_P(WideStart, DrawsOnlyInsideThePalette) {
  open_target(GetParam());
  const console::Frame target_shown = screen();
  run_until_keys_run_out([&] { con.pick_colors(console::PaletteTarget::interior); });
  for (int r = 0; r < console::screen_rows; ++r) {
    for (int c = 0; c < console::screen_cols; ++c) {
      if (r >= 4 && r <= 23 && c <= 29) continue;
      ASSERT_EQ(screen().at(r, c), target_shown.at(r, c)) << r << ", " << c;
    }
  }
  const int low = GetParam() & 0x7F;
  EXPECT_EQ(ch(cell_row(low) - 1, cell_col(low) - 1), 0xDA);
  EXPECT_EQ(ch(cell_row(low) + 1, cell_col(low) + 3), 0xD9);
}

INSTANTIATE_TEST_SUITE_P(Palette, WideStart, ::testing::Values(0x80, 0x1F7, 0x7FFF, -1, -32768));

TEST_F(Palette, OpensEvenWithThirtyOneWindows) {
  open_target();
  for (int n = 1; con.window_count() < console::Console::max_windows; ++n)
    ASSERT_TRUE(con.open_window(n, {7, 0}, "", {24, 79, 1, 1}));
  ASSERT_TRUE(con.select_window(30));
  device.push_keys(keys({k::down, "\r"}));
  con.pick_colors(console::PaletteTarget::interior);
  EXPECT_EQ(con.query_window().attr, 0x1F);
  EXPECT_EQ(con.window_count(), console::Console::max_windows);
}

}  // namespace
}  // namespace console_test
