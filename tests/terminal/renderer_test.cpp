/*
 * Draws frames with the renderer, feeds the bytes to a libvterm screen and compares what that
 * terminal shows with the frame, so the tests judge the picture rather than the exact escape
 * sequences. A full draw passes a null previous frame; an update passes the frame already shown,
 * which must match what the terminal holds or the comparison means nothing. The shared path is
 * render_frame, then feed, then differences, which checks glyphs itself and leaves colour and
 * blink to colour_error. Other tests look at the bytes directly for their number, their
 * synchronized-update brackets and the size notice.
 */
#include "console/terminal/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/terminal/cp437.h"
#include "terminal/vterm_screen.h"

namespace {

using console::ColorMode;
using console::Frame;
using console::RenderTarget;
using terminal_testing::Rgb;
using terminal_testing::VtermScreen;

// Indexed by PC colour number, where bit 0 is blue, bit 1 green, bit 2 red and bit 3 brightness.
// Entry 6 breaks the pattern: it is brown, with green at 0x55, not a dark yellow.
constexpr std::array<Rgb, 16> cga = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// ANSI index of PC colours 0-7: black blue green cyan red magenta brown grey.
constexpr std::array<int, 8> ansi_of_pc = {0, 4, 2, 6, 1, 5, 3, 7};

struct Mode {
  ColorMode mode;
  const char* name;
};
constexpr std::array<Mode, 4> all_modes = {{{ColorMode::truecolor, "truecolor"},
                                           {ColorMode::palette256, "256"},
                                           {ColorMode::ansi16, "16"},
                                           {ColorMode::linux_console, "linux"}}};

// The limit is inclusive and holds for each channel by itself: one channel beyond it fails the
// match, however close the other two are.
bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// What is wrong with the colours a terminal cell shows for a PC attribute, or "".
std::string colour_error(const VtermScreen& vt, const VTermScreenCell& cell, int attr,
                         ColorMode mode) {
  // Bits 0-3 are the foreground, 4-6 the background and 7 is blink, so a background is never
  // bright. For example 0x9E is foreground 14 on background 1, blinking.
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  VTermColor cfg = cell.fg, cbg = cell.bg;
  bool ok = false;
  switch (mode) {
    case ColorMode::truecolor:
      // The colour must have been sent as RGB: a palette index that happens to resolve to the same
      // shade fails.
      ok = VTERM_COLOR_IS_RGB(&cfg) && VTERM_COLOR_IS_RGB(&cbg) && vt.rgb(cfg) == cga[fg] &&
           vt.rgb(cbg) == cga[bg];
      break;
    // Indexes 0 to 15 are the colours a terminal's user can redefine, so only the cube and grey
    // entries from 16 up are accepted here.
    case ColorMode::palette256:
      // The cube has no 0x55 level: its nearest, 95, is 40 away.
      ok = VTERM_COLOR_IS_INDEXED(&cfg) && cfg.indexed.idx >= 16 && VTERM_COLOR_IS_INDEXED(&cbg) &&
           cbg.indexed.idx >= 16 && near(vt.rgb(cfg), cga[fg], 40) && near(vt.rgb(cbg), cga[bg], 40);
      break;
    case ColorMode::ansi16:
      // Bright foregrounds are the upper eight indexes: PC colour 12 gives 8 + ansi_of_pc[4] = 9.
      // The background has three bits and stays within 0 to 7.
      ok = VTERM_COLOR_IS_INDEXED(&cfg) && cfg.indexed.idx == (fg & 8) + ansi_of_pc[fg & 7] &&
           VTERM_COLOR_IS_INDEXED(&cbg) && cbg.indexed.idx == ansi_of_pc[bg];
      break;
    case ColorMode::linux_console:
      // Brightness is expected as the bold attribute here, not as an index above 7: PC colour 12
      // must arrive as index 1 with bold set, and PC colour 4 as index 1 without it.
      ok = VTERM_COLOR_IS_INDEXED(&cfg) && cfg.indexed.idx == ansi_of_pc[fg & 7] &&
           bool(cell.attrs.bold) == bool(fg & 8) && VTERM_COLOR_IS_INDEXED(&cbg) &&
           cbg.indexed.idx == ansi_of_pc[bg];
      break;
  }
  // Blink is separate from the colour encoding, so it is checked once for all modes and can
  // overturn a colour match.
  if (bool(cell.attrs.blink) != bool(attr & 0x80)) ok = false;
  if (ok) return {};
  char text[96];
  const Rgb f = vt.rgb(cfg), b = vt.rgb(cbg);
  std::snprintf(text, sizeof text, "attr %02X shows fg %02X%02X%02X bg %02X%02X%02X blink %d bold %d",
                attr, f.r, f.g, f.b, b.r, b.g, b.b, int(cell.attrs.blink), int(cell.attrs.bold));
  return text;
}

// The frame comparisons take the table's word for the glyph; the Cp437 test is what holds table
// entries against literal characters.
char32_t expected_glyph(std::uint8_t ch) { return console::cp437::to_unicode(ch); }

// Every difference between the frame and what the terminal shows, as readable lines.
std::vector<std::string> differences(const VtermScreen& vt, const Frame& frame,
                                     const RenderTarget& target) {
  std::vector<std::string> out;
  // Both loops stop once ten lines are gathered, so a wholly wrong screen does not produce 2000 of
  // them.
  for (int r = 0; r < console::screen_rows && out.size() < 10; ++r) {
    for (int c = 0; c < console::screen_cols && out.size() < 10; ++c) {
      const auto& want = frame.at(r, c);
      const VTermScreenCell got = vt.cell(target.origin_row + r, target.origin_col + c);
      // libvterm reports a cell that was erased or never written as character 0. It counts as a
      // space, so the renderer is free to clear blanks instead of printing them; their colours are
      // still compared.
      const char32_t ch = got.chars[0] == 0 ? U' ' : got.chars[0];
      std::string what;
      if (ch != expected_glyph(want.ch)) {
        what = "char U+" + std::to_string(ch) + " for byte " + std::to_string(want.ch);
      }
      const std::string colour = colour_error(vt, got, want.attr, target.mode);
      if (!what.empty() || !colour.empty()) {
        out.push_back("(" + std::to_string(r) + "," + std::to_string(c) + ") " + what + " " + colour);
      }
    }
  }
  return out;
}

// All 256 attributes and all 256 characters, spread over the screen.
Frame every_attribute_and_character() {
  Frame frame;
  for (int i = 0; i < console::screen_rows * console::screen_cols; ++i) {
    // 37 is odd and so shares no factor with 256: any 256 consecutive cells hold all 256
    // characters as well as all 256 attributes. Both repeat with the same period, so an attribute
    // meets the same character each time; attribute 1 always comes with byte 48.
    frame.cells[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>((i * 37 + 11) % 256),
                                                static_cast<std::uint8_t>(i % 256)};
  }
  return frame;
}

TEST(Cp437, PcGlyphsAreTheirUnicodeCharacters) {
  const std::vector<std::pair<std::uint8_t, char32_t>> glyphs = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x0F, U'\u263C'},
      {0x1F, U'\u25BC'}, {0x20, U' '},      {'A', U'A'},       {0x7F, U'\u2302'},
      {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'},
      {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xC4, U'\u2500'}, {0xD9, U'\u2518'},
      {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'},
      {0xFB, U'\u221A'}, {0xFE, U'\u25A0'},
  };
  for (const auto& [byte, glyph] : glyphs) {
    EXPECT_EQ(static_cast<std::uint32_t>(console::cp437::to_unicode(byte)),
              static_cast<std::uint32_t>(glyph)) << "byte " << int{byte};
  }
  // Every byte above ASCII is one distinct character, and typing it gives the byte back.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    // Two bytes sharing a character could not both come back, so the round trip also proves them
    // distinct. It cannot hold for the whole lower half, where 0x00 and 0x20 both show as a space.
    EXPECT_EQ(console::cp437::from_unicode(console::cp437::to_unicode(byte)), byte) << byte;
  }
}

struct Size {
  int rows, cols;
};

TEST(Renderer, FullFrameShowsEveryCharacterAndColourCentred) {
  const Frame frame = every_attribute_and_character();
  for (const Mode& mode : all_modes) {
    for (const Size size : {Size{25, 80}, Size{31, 101}}) {
      // The larger size leaves margins: 31 x 101 puts the origin at row 3, column 10, so the frame
      // covers rows 3 to 27 and columns 10 to 89.
      const RenderTarget target{mode.mode, (size.rows - 25) / 2, (size.cols - 80) / 2};
      VtermScreen vt(size.rows, size.cols);
      vt.feed("\x1b[41mleft over\x1b[0m");  // a full frame clears what was there
      vt.feed(console::render_frame(nullptr, frame, target));
      const auto wrong = differences(vt, frame, target);
      EXPECT_TRUE(wrong.empty()) << mode.name << " " << size.rows << "x" << size.cols << ": "
                                 << (wrong.empty() ? "" : wrong.front());
      EXPECT_EQ(vt.lines_scrolled(), 0) << mode.name;
      if (size.rows > 25) {
        // The leftover text was written on row 0, outside the centred frame, so only clearing the
        // whole terminal removes it. The 11 columns from 90 to 100 are the right margin.
        EXPECT_EQ(vt.text(0), std::string(static_cast<std::size_t>(size.cols), ' ')) << mode.name;
        EXPECT_EQ(vt.text(30), std::string(static_cast<std::size_t>(size.cols), ' ')) << mode.name;
        EXPECT_EQ(vt.text(10, 0, 10), std::string(10, ' ')) << mode.name;
        EXPECT_EQ(vt.text(10, 90), std::string(11, ' ')) << mode.name;
      }
    }
  }
}

// With autowrap on, printing after the last cell scrolls; with it off, it overwrites the
// last cell. Either way only absolute moves after column 80 keep the picture right.
TEST(Renderer, LastColumnAndBottomRightCellNeverWrapOrScroll) {
  Frame before;
  Frame after = before;
  for (int r = 0; r < console::screen_rows; ++r) {
    // A change in column 79 is followed by one in column 0 of the next row. The two are neighbours
    // in drawing order, where a renderer relying on the cursor to wrap would go wrong.
    after.at(r, 79) = {'|', 0x1F};
    if (r + 1 < console::screen_rows) after.at(r + 1, 0) = {'>', 0x2E};
  }
  // Comes after the loop, which also writes this cell.
  after.at(24, 79) = {0xD9, 0x4F};
  for (const char* autowrap : {"\x1b[?7h", "\x1b[?7l"}) {
    const RenderTarget target{ColorMode::truecolor, 0, 0};
    VtermScreen vt(25, 80);
    vt.feed(autowrap);
    vt.feed(console::render_frame(nullptr, before, target));
    vt.feed(console::render_frame(&before, after, target));
    const auto wrong = differences(vt, after, target);
    // Adding 1 skips the escape byte, so the message prints as readable text.
    EXPECT_TRUE(wrong.empty()) << autowrap + 1 << ": " << (wrong.empty() ? "" : wrong.front());
    EXPECT_EQ(vt.lines_scrolled(), 0);
  }
}

Frame random_change(Frame frame, std::mt19937& random) {
  // Gives 0 to n - 1. The generator's sequence is fixed by the C++ standard and no library
  // distribution is used, so a failing step can be reproduced from the seed.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::array<std::uint8_t, 4> usual_attrs = {0x07, 0x1E, 0x4F, 0x70};
  // Counting down to and including 0 makes one to six rectangles, so there is always at least one
  // attempt at a change. A rectangle over the edge is clipped: row 23 with height 4 touches rows
  // 23 and 24 only.
  for (int edits = pick(6); edits >= 0; --edits) {
    const int row = pick(25), col = pick(80), height = 1 + pick(4), width = 1 + pick(20);
    const std::uint8_t attr =
        pick(3) == 0 ? static_cast<std::uint8_t>(pick(256)) : usual_attrs[static_cast<std::size_t>(pick(4))];
    for (int r = row; r < row + height && r < 25; ++r) {
      for (int c = col; c < col + width && c < 80; ++c) {
        // Mostly a solid run, with the odd cell left alone so runs break and rejoin.
        if (pick(7) == 0) continue;
        // A third of the characters are arbitrary bytes, control codes included; the rest are
        // printable ASCII, 0x20 to 0x7E.
        frame.at(r, c) = {static_cast<std::uint8_t>(pick(3) == 0 ? pick(256) : ' ' + pick(95)), attr};
      }
    }
  }
  frame.cursor_visible = pick(2) == 0;
  frame.cursor_row = pick(25);
  frame.cursor_col = pick(80);
  return frame;
}

// The renderer tracks the terminal's cursor and pen from frame to frame; any slip shows up
// as a wrong cell somewhere in a long run of small changes.
TEST(Renderer, LongRunOfChangesKeepsTheTerminalEqualToTheFrame) {
  for (const Mode& mode : all_modes) {
    // An origin away from the corner exposes a cursor move that leaves out the row or the column
    // offset.
    const RenderTarget target{mode.mode, 2, 5};
    VtermScreen vt(29, 90);
    vt.feed("\x1b[?7l");
    // Seeded afresh for each mode, so all modes go through the same 300 changes.
    std::mt19937 random(2024);
    Frame shown;
    vt.feed(console::render_frame(nullptr, shown, target));
    for (int step = 0; step < 300; ++step) {
      const Frame next = random_change(shown, random);
      vt.feed(console::render_frame(&shown, next, target));
      // The next update is computed against this frame, so it must be exactly what the terminal
      // was last sent.
      shown = next;
      const auto wrong = differences(vt, shown, target);
      // Stops at the first bad step, since later updates would build on a wrong screen. The
      // message is evaluated only on failure, when the list has a first entry.
      ASSERT_TRUE(wrong.empty()) << mode.name << " step " << step << ": " << wrong.front();
      ASSERT_EQ(vt.cursor_visible(), shown.cursor_visible) << mode.name << " step " << step;
      // A hidden cursor may be left anywhere, so its position is checked only while it shows.
      if (shown.cursor_visible) {
        ASSERT_EQ(vt.cursor().row, shown.cursor_row + 2) << mode.name << " step " << step;
        ASSERT_EQ(vt.cursor().col, shown.cursor_col + 5) << mode.name << " step " << step;
      }
    }
  }
}

// A menu-like screen: a blue background, a framed window, some text.
Frame typical_screen() {
  Frame frame;
  for (auto& cell : frame.cells) cell = {' ', 0x17};
  for (int r = 8; r < 16; ++r) {
    for (int c = 32; c < 52; ++c) {
      const bool edge_row = r == 8 || r == 15, edge_col = c == 32 || c == 51;
      // The row test comes first, so the corners get 0xDA, the rest of rows 8 and 15 get 0xC4, and
      // 0xB3 is left for the sides between them.
      frame.at(r, c) = {static_cast<std::uint8_t>(edge_row ? (edge_col ? 0xDA : 0xC4) : edge_col ? 0xB3 : ' '),
                        0x70};
    }
  }
  const std::string notice = "A sliding tile puzzle";
  for (std::size_t i = 0; i < notice.size(); ++i) {
    frame.at(24, 2 + static_cast<int>(i)) = {static_cast<std::uint8_t>(notice[i]), 0x1E};
  }
  return frame;
}

// One tile of 5 × 3 cells moves into the empty place beside it.
Frame after_tile_move(Frame frame) {
  for (int r = 10; r < 13; ++r) {
    for (int c = 20; c < 25; ++c) frame.at(r, c) = {' ', 0x17};
    for (int c = 25; c < 30; ++c) frame.at(r, c) = {static_cast<std::uint8_t>(r == 11 && c == 27 ? '7' : ' '), 0x4F};
  }
  return frame;
}

TEST(Renderer, LaterFramesCostOnlyTheirChangedCells) {
  const Frame screen = typical_screen();
  for (const Mode& mode : all_modes) {
    const RenderTarget target{mode.mode, 0, 0};
    const std::string full = console::render_frame(nullptr, screen, target);
    Frame one_cell = screen;
    one_cell.at(12, 40) = {'x', 0x70};
    const std::string single = console::render_frame(&screen, one_cell, target);
    Frame tile = after_tile_move(screen);
    const std::string move = console::render_frame(&screen, tile, target);
    std::printf("[ figures  ] %-9s full frame %5zu bytes, one cell %3zu, 5x3 tile move %3zu\n",
                mode.name, full.size(), single.size(), move.size());

    // An unchanged frame must give no bytes at all, not even an empty pair of synchronized-update
    // brackets.
    EXPECT_TRUE(console::render_frame(&screen, screen, target).empty()) << mode.name;
    // Sync brackets 16, a move 8, a whole truecolor pen 38, the character 3.
    EXPECT_LE(single.size(), 65u) << mode.name;
    // A tile move is 2 × 15 cells of 2000: its cost must be near that share.
    EXPECT_LT(move.size() * 10, full.size()) << mode.name;
    // The ratio alone would let a costly move pass beside a costly full frame; this bounds the
    // move by itself.
    EXPECT_LT(move.size(), 250u) << mode.name;

    // Few bytes prove nothing if they draw the wrong thing, so the move is also played over the
    // full frame.
    VtermScreen vt(25, 80);
    vt.feed(full);
    vt.feed(move);
    const auto wrong = differences(vt, tile, target);
    EXPECT_TRUE(wrong.empty()) << mode.name << ": " << (wrong.empty() ? "" : wrong.front());
  }
}

TEST(Renderer, EveryFrameIsOneSynchronizedUpdate) {
  const Frame screen = typical_screen();
  const RenderTarget target{ColorMode::truecolor, 0, 0};
  for (const std::string& bytes : {console::render_frame(nullptr, screen, target),
                                   console::render_frame(&screen, after_tile_move(screen), target)}) {
    EXPECT_EQ(bytes.rfind("\x1b[?2026h", 0), 0u);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "\x1b[?2026l");
    // Searching from offset 1 for the part both markers share must find the closing one, 8 bytes
    // from the end; an earlier hit would mean the frame was split into several updates.
    EXPECT_EQ(bytes.find("\x1b[?2026", 1), bytes.size() - 8);
  }
}

TEST(Renderer, SizeNoticeFitsInASmallTerminal) {
  for (const Size size : {Size{24, 80}, Size{20, 60}, Size{10, 30}}) {
    VtermScreen vt(size.rows, size.cols);
    vt.feed("\x1b[?7l");
    vt.feed(console::render_size_notice(size.rows, size.cols));
    const std::string screen = vt.all_text();
    // The whole notice is exactly 40 characters. In 30 columns it is expected cut at the edge,
    // ending in "at lea", and not continued on another row.
    const std::string notice = size.cols >= 40 ? "enlarge the terminal to at least 80 \u00d7 25"
                                               : std::string("enlarge the terminal to at least 80 ").substr(0, 30);
    EXPECT_NE(screen.find(notice), std::string::npos) << size.rows << "x" << size.cols << "\n" << screen;
    EXPECT_FALSE(vt.cursor_visible());
    EXPECT_EQ(vt.lines_scrolled(), 0);
  }
}

}  // namespace
