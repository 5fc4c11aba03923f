/*
 * Checks when the console hands its screen to the device, and how keys and tones pass between the
 * two. Tests script keys into a headless device, change windows or text through the console, then
 * compare the count of presented frames and the last frame with what they expect. Waiting for a
 * key, playing a tone and calling present all hand over the screen, but only if it differs from
 * the one handed over before, so the order of drawing and waiting decides each count.
 */
#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "console_fixture.h"

namespace console_test {
namespace {

namespace keys_ = console::pc_keys;
using Presenting = ConsoleTest;

TEST_F(Presenting, WaitKeyShowsTheScreenOnceAndOnlyWhenItChanged) {
  device.push_keys("abc");
  ASSERT_TRUE(con.open_window(5, {0x1E, 0}, "", {3, 4, 2, 10}));
  EXPECT_EQ(device.frames_presented(), 0u);
  EXPECT_EQ(con.wait_key(), 'a');
  EXPECT_EQ(device.frames_presented(), 1u);
  EXPECT_EQ(device.last_frame(), screen());
  EXPECT_EQ(con.wait_key(), 'b');
  EXPECT_EQ(device.frames_presented(), 1u);
  con.put_text("x");
  EXPECT_EQ(device.frames_presented(), 1u);  // lazily: nothing until the next wait
  EXPECT_EQ(con.wait_key(), 'c');
  EXPECT_EQ(device.frames_presented(), 2u);
  EXPECT_EQ(device.last_frame().at(3, 4).ch, 'x');
}

TEST_F(Presenting, RedrawingTheSameCellsIsNoChange) {
  device.push_keys("ab");
  ASSERT_TRUE(con.open_window(5, {0x1E, 0x70}, "T", {3, 4, 4, 10}));
  con.wait_key();
  con.select_window(5);
  con.recolor_window(0x1E);
  con.frame_window(0x70);
  // The blank moves the cursor on by one, and the cursor position is part of a frame, so it has to
  // go back to the start or the second wait would have something new to show.
  con.move_cursor(0, 0);
  con.put_text(" ");
  con.move_cursor(0, 0);
  con.wait_key();
  EXPECT_EQ(device.frames_presented(), 1u);
}

TEST_F(Presenting, TheCursorShowsAtTheCurrentWindowsCursorWhileWaiting) {
  device.push_keys("ab");
  ASSERT_TRUE(con.open_window(5, {0x1E, 0x70}, "", {3, 4, 4, 10}));
  con.put_text("hello");
  con.wait_key();
  EXPECT_TRUE(device.last_frame().cursor_visible);
  // The frame takes one cell on each side, so the interior starts at row 4, column 5, and five
  // letters leave the cursor at column 10.
  EXPECT_EQ(device.last_frame().cursor_row, 4);
  EXPECT_EQ(device.last_frame().cursor_col, 10);
  con.set_cursor_shown(false);
  // The interior spans columns 5-12. Eleven characters overrun its eight cells, so the cursor is
  // held at 12.
  con.put_text("!!!!!!");  // to the edge: the cursor shows on the last cell
  con.wait_key();
  EXPECT_FALSE(device.last_frame().cursor_visible);
  EXPECT_EQ(device.last_frame().cursor_col, 12);
}

TEST_F(Presenting, AnExtendedKeyComesAsZeroThenItsScanCode) {
  device.push_keys(keys({keys_::left, "q"}));
  EXPECT_EQ(con.wait_key(), 0);
  EXPECT_EQ(con.wait_key(), 75);
  EXPECT_TRUE(con.poll_key());
  EXPECT_TRUE(con.poll_key());  // polling takes nothing
  EXPECT_EQ(con.wait_key(), 'q');
  EXPECT_FALSE(con.poll_key());
  EXPECT_THROW(con.wait_key(), console::ScriptExhausted);
}

// The device hands over the key once; its scan code waits in the console, and a poll sees it.
TEST_F(Presenting, TheScanCodeAfterTheZeroIsWaitingThoughTheDeviceHasNoMore) {
  device.push_keys(keys({keys_::f10}));
  EXPECT_EQ(con.wait_key(), 0);
  EXPECT_EQ(device.keys_left(), 0u);
  EXPECT_TRUE(con.poll_key());
  EXPECT_EQ(con.wait_key(), 68);
  EXPECT_FALSE(con.poll_key());
}

struct ToneCase {
  int duration;
  int frequency;
  // What the device must have received, as duration and frequency; empty when the call has to stay
  // silent.
  std::vector<console::Tone> played;
};

void PrintTo(const ToneCase& t, std::ostream* os) {
  *os << "duration " << t.duration << ", frequency " << t.frequency;
}

class Tones : public ConsoleTest, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(Tones, LowFrequenciesAreSilentAndDurationsReadUnsigned) {
  con.play_tone(GetParam().duration, GetParam().frequency);
  EXPECT_EQ(device.tones(), GetParam().played);
}

// 41 is the lowest frequency that sounds. Durations wrap at 65536: -1 becomes 65535 and 70000
// becomes 70000 - 65536 = 4464. A duration of 0 still reaches the device.
INSTANTIATE_TEST_SUITE_P(Presenting, Tones,
                         ::testing::Values(ToneCase{10, 440, {{10, 440}}},
                                           ToneCase{3, 41, {{3, 41}}}, ToneCase{10, 40, {}},
                                           ToneCase{10, 0, {}}, ToneCase{10, -1000, {}},
                                           ToneCase{-1, 1000, {{65535, 1000}}},
                                           ToneCase{70000, 1000, {{4464, 1000}}},
                                           ToneCase{0, 1000, {{0, 1000}}}));

TEST_F(Presenting, ATonePresentsFirstAndTimeAdvancesByIt) {
  ASSERT_TRUE(con.open_window(5, {0x1E, 0}, "", {3, 4, 2, 10}));
  con.put_text("tile");
  con.play_tone(25, 800);
  EXPECT_EQ(device.frames_presented(), 1u);
  EXPECT_EQ(device.last_frame().text(3, 4, 4), "tile");
  EXPECT_FALSE(device.last_frame().cursor_visible);
  con.play_tone(10, 30);  // no tone, no time
  // Nothing was drawn since the first tone, so no second frame goes out. Elapsed time is 25 + 5,
  // without the silent 10.
  con.play_tone(5, 900);
  EXPECT_EQ(device.frames_presented(), 1u);
  EXPECT_EQ(device.elapsed_cs(), 30u);
}

TEST_F(Presenting, PresentHandsOverOnlyAChangedScreen) {
  // The first call hands over even the blank screen, because the device has had no frame yet.
  con.present();
  EXPECT_EQ(device.frames_presented(), 1u);
  con.present();
  EXPECT_EQ(device.frames_presented(), 1u);
  ASSERT_TRUE(con.open_window(5, {0x1E, 0}, "", {3, 4, 2, 10}));
  con.present();
  EXPECT_EQ(device.frames_presented(), 2u);
  ASSERT_TRUE(con.close_window());
  con.present();
  EXPECT_EQ(device.frames_presented(), 3u);
  EXPECT_EQ(device.last_frame(), console::Frame{});
}

}  // namespace
}  // namespace console_test
