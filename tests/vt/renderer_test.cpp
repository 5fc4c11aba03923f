#include "vt/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/vterm_screen.h"
#include "vt/background_erase.h"
#include "vt/cell_checks.h"
#include "vt/cp437.h"
#include "vt/legacy_glyphs.h"

namespace {

using console::Frame;
using terminal_testing::colour_error;
using terminal_testing::Seen;
using testing_support::VtermScreen;
using vt::Charset;
using vt::ColorMode;
using vt::RenderTarget;

struct Mode {
  ColorMode mode;
  const char* name;
};
constexpr std::array<Mode, 4> all_modes = {{{ColorMode::truecolor, "truecolor"},
                                            {ColorMode::palette256, "256"},
                                            {ColorMode::ansi16, "16"},
                                            {ColorMode::linux_console, "linux"}}};

struct CharsetName {
  Charset charset;
  const char* name;
};
constexpr std::array<CharsetName, 2> all_charsets = {
    {{Charset::utf8, "UTF-8"}, {Charset::legacy, "legacy charset"}}};

// Every colour mode in each charset.
struct Drawing {
  ColorMode mode;
  Charset charset;
  std::string name;
};
std::vector<Drawing> every_drawing() {
  std::vector<Drawing> drawings;
  for (const auto& [charset, charset_name] : all_charsets) {
    for (const Mode& mode : all_modes) {
      drawings.push_back({mode.mode, charset, std::string(mode.name) + " " + charset_name});
    }
  }
  return drawings;
}

// DEC Special Graphics as a VT100 shows them (libvterm draws y and z as the slanted ≤ ≥).
char32_t dec_special_graphics(char c) {
  switch (c) {
    case '`': return U'\u25C6';
    case 'a': return U'\u2592';
    case 'f': return U'\u00B0';
    case 'g': return U'\u00B1';
    case 'j': return U'\u2518';
    case 'k': return U'\u2510';
    case 'l': return U'\u250C';
    case 'm': return U'\u2514';
    case 'n': return U'\u253C';
    case 'q': return U'\u2500';
    case 't': return U'\u251C';
    case 'u': return U'\u2524';
    case 'v': return U'\u2534';
    case 'w': return U'\u252C';
    case 'x': return U'\u2502';
    case 'y': return U'\u2A7D';
    case 'z': return U'\u2A7E';
    case '{': return U'\u03C0';
    case '|': return U'\u2260';
    case '}': return U'\u00A3';
    case '~': return U'\u00B7';
    default: return U'?';
  }
}

char32_t expected_glyph(std::uint8_t ch, Charset charset) {
  if (charset == Charset::utf8) return vt::cp437::to_unicode(ch);
  const auto glyph = vt::legacy_glyphs::of(ch);
  return glyph.graphics ? dec_special_graphics(glyph.byte) : static_cast<char32_t>(glyph.byte);
}

// Every difference between the frame and what the terminal shows, as readable lines.
std::vector<std::string> differences(const VtermScreen& vt, const Frame& frame,
                                     const RenderTarget& target) {
  std::vector<std::string> out;
  for (int r = 0; r < console::screen_rows && out.size() < 10; ++r) {
    for (int c = 0; c < console::screen_cols && out.size() < 10; ++c) {
      const auto& want = frame.at(r, c);
      const VTermScreenCell got = vt.cell(target.origin_row + r, target.origin_col + c);
      const char32_t ch = got.chars[0] == 0 ? U' ' : got.chars[0];
      std::string what;
      // A glyph in its own background colour is drawn as a blank.
      if (ch != expected_glyph(vt::drawn_char(want, target.mode), target.charset)) {
        what = "char U+" + std::to_string(ch) + " for byte " + std::to_string(want.ch);
      }
      const bool blank = vt::visible_bits(want, target.mode) != vt::all_attr_bits;
      const bool under_cursor =
          frame.cursor_visible && frame.cursor_row == r && frame.cursor_col == c;
      const std::string colour =
          colour_error(vt, got, want.attr, target.mode,
                       blank && !under_cursor ? Seen::as_blank : Seen::everything);
      if (!what.empty() || !colour.empty()) {
        out.push_back("(" + std::to_string(r) + "," + std::to_string(c) + ") " + what + " " +
                      colour);
      }
    }
  }
  return out;
}

// All 256 attributes and all 256 characters, spread over the screen.
Frame every_attribute_and_character() {
  Frame frame;
  for (int i = 0; i < console::screen_rows * console::screen_cols; ++i) {
    frame.cells[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>((i * 37 + 11) % 256),
                                                static_cast<std::uint8_t>(i % 256)};
  }
  return frame;
}

TEST(Cp437, PcGlyphsAreTheirUnicodeCharacters) {
  const std::vector<std::pair<std::uint8_t, char32_t>> glyphs = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x0F, U'\u263C'}, {0x1F, U'\u25BC'},
      {0x20, U' '},      {'A', U'A'},       {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x9E, U'\u20A7'},
      {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xC4, U'\u2500'},
      {0xD9, U'\u2518'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'},
      {0xFB, U'\u221A'}, {0xFE, U'\u25A0'},
  };
  for (const auto& [byte, glyph] : glyphs) {
    EXPECT_EQ(static_cast<std::uint32_t>(vt::cp437::to_unicode(byte)),
              static_cast<std::uint32_t>(glyph))
        << "byte " << int{byte};
  }
  // Every byte above ASCII is one distinct character, and typing it gives the byte back.
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(vt::cp437::from_unicode(vt::cp437::to_unicode(byte)), byte) << byte;
  }
}

struct Size {
  int rows, cols;
};

TEST(Renderer, FullFrameShowsEveryCharacterAndColourCentred) {
  const Frame frame = every_attribute_and_character();
  for (const Drawing& mode : every_drawing()) {
    for (const Size size : {Size{25, 80}, Size{31, 101}}) {
      const RenderTarget target{mode.mode, (size.rows - 25) / 2, (size.cols - 80) / 2,
                                mode.charset};
      VtermScreen vt(size.rows, size.cols);
      vt.feed("\x1b[41mleft over\x1b[0m");  // a full frame clears what was there
      vt.feed(vt::render_frame(nullptr, frame, target));
      const auto wrong = differences(vt, frame, target);
      EXPECT_TRUE(wrong.empty()) << mode.name << " " << size.rows << "x" << size.cols << ": "
                                 << (wrong.empty() ? "" : wrong.front());
      EXPECT_EQ(vt.lines_scrolled(), 0) << mode.name;
      if (size.rows > 25) {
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
    after.at(r, 79) = {'|', 0x1F};
    if (r + 1 < console::screen_rows) after.at(r + 1, 0) = {'>', 0x2E};
  }
  after.at(24, 79) = {0xD9, 0x4F};
  for (const char* autowrap : {"\x1b[?7h", "\x1b[?7l"}) {
    const RenderTarget target{ColorMode::truecolor, 0, 0};
    VtermScreen vt(25, 80);
    vt.feed(autowrap);
    vt.feed(vt::render_frame(nullptr, before, target));
    vt.feed(vt::render_frame(&before, after, target));
    const auto wrong = differences(vt, after, target);
    EXPECT_TRUE(wrong.empty()) << autowrap + 1 << ": " << (wrong.empty() ? "" : wrong.front());
    EXPECT_EQ(vt.lines_scrolled(), 0);
  }
}

Frame random_change(Frame frame, std::mt19937& random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const std::array<std::uint8_t, 4> usual_attrs = {0x07, 0x1E, 0x4F, 0x70};
  for (int edits = pick(6); edits >= 0; --edits) {
    const int row = pick(25), col = pick(80), height = 1 + pick(4), width = 1 + pick(20);
    const std::uint8_t attr = pick(3) == 0 ? static_cast<std::uint8_t>(pick(256))
                                           : usual_attrs[static_cast<std::size_t>(pick(4))];
    const bool cleared = pick(3) == 0;  // a window cleared or closed: blanks only
    for (int r = row; r < row + height && r < 25; ++r) {
      for (int c = col; c < col + width && c < 80; ++c) {
        // Mostly a solid run, with the odd cell left alone so runs break and rejoin.
        if (pick(7) == 0) continue;
        const int kind = pick(3);  // blanks are common on a PC screen, and sent differently
        const int ch = cleared || kind == 1 ? ' ' : kind == 0 ? pick(256) : '!' + pick(94);
        frame.at(r, c) = {static_cast<std::uint8_t>(ch), attr};
      }
    }
  }
  frame.cursor_visible = pick(2) == 0;
  frame.cursor_row = pick(25);
  frame.cursor_col = pick(80);
  return frame;
}

struct Placement {
  int rows, cols, origin_row, origin_col;
};
// Centred, and filling the terminal, where CR moves and the bottom row is the terminal's last.
constexpr std::array<Placement, 2> placements = {{{29, 90, 2, 5}, {25, 80, 0, 0}}};

// Every colour mode in every placement, named for the failure messages.
struct Setting {
  Placement place;
  RenderTarget target;
  std::string where;
};
// Each also where erased cells take the background colour, which the renderer then uses.
std::vector<Setting> every_setting() {
  std::vector<Setting> settings;
  for (const auto& [charset, charset_name] : all_charsets) {
    for (const Mode& mode : all_modes) {
      for (const Placement& place : placements) {
        for (const bool erase : {false, true}) {
          RenderTarget target{mode.mode, place.origin_row, place.origin_col, charset};
          target.background_erase = erase;
          target.terminal_rows = place.rows;
          target.terminal_cols = place.cols;
          settings.push_back({place, target,
                              std::string(mode.name) + " " + charset_name + " at " +
                                  std::to_string(place.origin_row) + "," +
                                  std::to_string(place.origin_col) + (erase ? ", erasing" : "")});
        }
      }
    }
  }
  return settings;
}

// The first cell around a centred screen that shows a colour of its own, or "": what the
// screen erases must stay inside it.
std::string margin_painted(const VtermScreen& vt, const Placement& place) {
  for (int r = 0; r < place.rows; ++r) {
    for (int c = 0; c < place.cols; ++c) {
      const bool inside = r >= place.origin_row && r < place.origin_row + console::screen_rows &&
                          c >= place.origin_col && c < place.origin_col + console::screen_cols;
      VTermColor bg = vt.cell(r, c).bg;
      if (!inside && !VTERM_COLOR_IS_DEFAULT_BG(&bg)) {
        return "(" + std::to_string(r) + "," + std::to_string(c) + ")";
      }
    }
  }
  return "";
}

// Terminals differ in what an erase keeps of blink and reverse video (the Linux console keeps
// blink, libvterm neither), so the renderer erases only with both off. Follows SGR through
// the bytes of frame after frame and names the first erase made with either on.
class EraseWatch {
 public:
  std::string operator()(std::string_view bytes) {
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
      const std::size_t end = bytes.find_first_not_of("0123456789;?", at + 2);
      if (end == std::string_view::npos) break;
      const std::string_view params = bytes.substr(at + 2, end - at - 2);
      const char final = bytes[end];
      if (final == 'm') follow(params);
      if ((final == 'X' || final == 'K' || final == 'J') && (blink_ || reverse_)) {
        return std::string("erase with") + (blink_ ? " blink" : "") + (reverse_ ? " reverse" : "");
      }
    }
    return "";
  }

 private:
  void follow(std::string_view params) {
    std::size_t from = 0;
    for (int n = 0; from <= params.size(); ++n) {
      std::size_t to = params.find(';', from);
      if (to == std::string_view::npos) to = params.size();
      const std::string p(params.substr(from, to - from));
      // The colour parameters' numbers are not attributes: 38;2;r;g;b and 38;5;n.
      if (p == "38" || p == "48") {
        const std::size_t kind = to + 1;
        from = kind;
        const int skip = kind < params.size() && params[kind] == '2' ? 4 : 2;
        for (int i = 0; i < skip && from <= params.size(); ++i) {
          const std::size_t next = params.find(';', from);
          from = next == std::string_view::npos ? params.size() + 1 : next + 1;
        }
        continue;
      }
      if (p.empty() || p == "0") blink_ = reverse_ = false;
      if (p == "5") blink_ = true;
      if (p == "25") blink_ = false;
      if (p == "7") reverse_ = true;
      if (p == "27") reverse_ = false;
      from = to + 1;
    }
  }

  bool blink_ = false;
  bool reverse_ = false;
};

// The renderer tracks the terminal's cursor and pen from frame to frame and moves relatively
// from where the last frame left the cursor; any slip shows up as a wrong cell somewhere in a
// long run of small changes, or as a scrolled screen.
TEST(Renderer, LongRunOfChangesKeepsTheTerminalEqualToTheFrame) {
  for (const auto& [place, target, where] : every_setting()) {
    VtermScreen vt(place.rows, place.cols);
    vt.feed("\x1b[?7l");
    std::mt19937 random(2024);
    Frame shown;
    vt::RenderState state;
    vt.feed(vt::render_frame(nullptr, shown, target, state));
    EraseWatch erase_watch;
    for (int step = 0; step < 300; ++step) {
      const Frame next = random_change(shown, random);
      const std::string bytes = vt::render_frame(&shown, next, target, state);
      vt.feed(bytes);
      ASSERT_EQ(erase_watch(bytes), "") << where << " step " << step;
      shown = next;
      const auto wrong = differences(vt, shown, target);
      ASSERT_TRUE(wrong.empty()) << where << " step " << step << ": " << wrong.front();
      ASSERT_EQ(vt.lines_scrolled(), 0) << where << " step " << step;
      ASSERT_EQ(margin_painted(vt, place), "") << where << " step " << step;
      ASSERT_EQ(vt.cursor_visible(), shown.cursor_visible) << where << " step " << step;
      if (shown.cursor_visible) {
        ASSERT_EQ(vt.cursor().row, shown.cursor_row + place.origin_row)
            << where << " step " << step;
        ASSERT_EQ(vt.cursor().col, shown.cursor_col + place.origin_col)
            << where << " step " << step;
      }
    }
  }
}

// Blanks go out in whatever foreground the pen has; the cell under a visible cursor must not,
// as many terminals paint the cursor in the cell's foreground. Row 5 holds 'a' in yellow on
// blue, then blanks in red on blue; the cursor ends on the blank at column 4.
TEST(Renderer, CursorOverABlankShowsTheBlanksForeground) {
  struct Case {
    const char* name;
    bool cursor_there_before;
    void (*change)(Frame&);
  };
  const Case cases[] = {
      {"cursor moves onto the blank", false, [](Frame&) {}},
      // The characters either side change; the blank between is rewritten in yellow on the way.
      {"a run passes over the blank under the cursor", true,
       [](Frame& f) {
         f.at(5, 3) = {'c', 0x1E};
         f.at(5, 5) = {'d', 0x1E};
       }},
      // The blank changes background; it would take the next character's yellow with it.
      {"the blank under the cursor changes colour", true,
       [](Frame& f) {
         f.at(5, 4) = {' ', 0x24};
         f.at(5, 5) = {'e', 0x2E};
       }},
  };
  for (const Mode& mode : all_modes) {
    for (const Case& c : cases) {
      const RenderTarget target{mode.mode, 0, 0};
      Frame before;
      before.at(5, 0) = {'a', 0x1E};
      for (int col = 1; col < 10; ++col) before.at(5, col) = {' ', 0x14};
      before.at(5, 3) = {'b', 0x1E};
      before.cursor_row = 5;
      before.cursor_col = 4;
      before.cursor_visible = c.cursor_there_before;
      vt::RenderState state;
      VtermScreen vt(25, 80);
      vt.feed(vt::render_frame(nullptr, before, target, state));
      Frame after = before;
      after.cursor_visible = true;
      c.change(after);
      vt.feed(vt::render_frame(&before, after, target, state));
      EXPECT_EQ(colour_error(vt, vt.cell(5, 4), after.at(5, 4).attr, mode.mode), "")
          << mode.name << ", " << c.name;
      const auto wrong = differences(vt, after, target);
      EXPECT_TRUE(wrong.empty()) << mode.name << ", " << c.name << ": "
                                 << (wrong.empty() ? "" : wrong.front());
      EXPECT_EQ(vt.cursor().row, 5);
      EXPECT_EQ(vt.cursor().col, 4);
    }
  }
}

// A 5 × 3 tile as the puzzle draws it: a grey frame on black round a label in black on grey.
void draw_tile(Frame& frame, int row, int col, const char* label) {
  const std::uint8_t rows[3][5] = {
      {0xDA, 0xC4, 0xC4, 0xC4, 0xBF},
      {0xB3, static_cast<std::uint8_t>(label[0]), static_cast<std::uint8_t>(label[1]), ' ', 0xB3},
      {0xC0, 0xC4, 0xC4, 0xC4, 0xD9}};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 5; ++c) {
      const bool label_cell = r == 1 && c >= 1 && c <= 3;
      frame.at(row + r, col + c) = {rows[r][c],
                                    static_cast<std::uint8_t>(label_cell ? 0x70 : 0x07)};
    }
  }
}

void clear_area(Frame& frame, int row, int col, int height, int width, std::uint8_t attr) {
  for (int r = row; r < row + height; ++r) {
    for (int c = col; c < col + width; ++c) frame.at(r, c) = {' ', attr};
  }
}

// The puzzle: a blue background with a notice line, a black board of 4 × 4 places.
Frame puzzle_screen() {
  Frame frame;
  clear_area(frame, 0, 0, 25, 80, 0x17);
  const std::string notice = "A sliding tile puzzle";
  for (std::size_t i = 0; i < notice.size(); ++i) {
    frame.at(24, 2 + static_cast<int>(i)) = {static_cast<std::uint8_t>(notice[i]), 0x1E};
  }
  clear_area(frame, 6, 30, 14, 22, 0x00);
  const char* labels[] = {"2 ", "1 ", "3 ", "4 ", "5 ", "6 ", "7 ", "8 ",
                          "9 ", "10", "11", "12", "13", "15", "14"};
  for (int i = 0; i < 15; ++i) draw_tile(frame, 7 + 3 * (i / 4), 31 + 5 * (i % 4), labels[i]);
  return frame;
}

struct Costs {
  std::size_t full, one_cell, new_tile, tile_move;
};

// What the device writes: each frame built on the state the last one left.
Costs costs_of(const Frame& screen, const RenderTarget& target, VtermScreen& vt) {
  vt::RenderState state;
  Costs costs{};
  const std::string full = vt::render_frame(nullptr, screen, target, state);
  vt.feed(full);
  costs.full = full.size();
  Frame shown = screen;
  auto step = [&](Frame next) {
    const std::string bytes = vt::render_frame(&shown, next, target, state);
    vt.feed(bytes);
    shown = next;
    return bytes.size();
  };
  Frame next = shown;
  next.at(3, 40) = {'x', 0x1E};
  costs.one_cell = step(next);
  draw_tile(next, 16, 46, "12");  // tile 12 slides down into the empty place
  clear_area(next, 13, 46, 3, 5, 0x00);
  costs.tile_move = step(next);
  draw_tile(next, 13, 46, "16");  // a 5 × 3 change alone: a tile where the place was empty
  costs.new_tile = step(next);
  return costs;
}

TEST(Renderer, LaterFramesCostOnlyTheirChangedCells) {
  const Frame screen = puzzle_screen();
  for (const Drawing& mode : every_drawing()) {
    const RenderTarget target{mode.mode, 0, 0, mode.charset};
    VtermScreen vt(25, 80);
    const Costs costs = costs_of(screen, target, vt);
    std::printf(
        "[ figures  ] %-24s full frame %4zu bytes, one cell %2zu, 5x3 change %3zu, "
        "tile move (two 5x3 areas) %3zu\n",
        mode.name.c_str(), costs.full, costs.one_cell, costs.new_tile, costs.tile_move);

    EXPECT_TRUE(vt::render_frame(&screen, screen, target).empty()) << mode.name;
    // Sync brackets 16, a move 8, a whole truecolor pen 38, the character 3.
    EXPECT_LE(costs.one_cell, 65u) << mode.name;
    // 15 or 30 cells of 2000 must cost about their share of a full frame.
    EXPECT_LT(costs.new_tile * 10, costs.full) << mode.name;
    EXPECT_LT(costs.tile_move * 5, costs.full) << mode.name;
    EXPECT_LT(costs.tile_move, 250u) << mode.name;

    Frame expected = screen;
    expected.at(3, 40) = {'x', 0x1E};
    draw_tile(expected, 16, 46, "12");
    draw_tile(expected, 13, 46, "16");
    const auto wrong = differences(vt, expected, target);
    EXPECT_TRUE(wrong.empty()) << mode.name << ": " << (wrong.empty() ? "" : wrong.front());
  }
}

// After a resize, or a stop and a continue, the device draws a whole frame into a terminal
// whose cursor, pen and scrolling region may be anything: what the last frame left is
// forgotten, and the frames after build on the new one. The last frame leaves the cursor one
// cell from where the whole frame starts; the cells changed down rows 18-20 send LF on the
// bottom row of the stale scrolling region.
TEST(Renderer, WholeFrameStartsAfreshWhateverTheTerminalWasLeftWith) {
  for (const auto& [place, target, where] : every_setting()) {
    VtermScreen vt(place.rows, place.cols);
    vt::RenderState state;
    Frame first = puzzle_screen();
    first.cursor_visible = true;
    first.cursor_row = 0;
    first.cursor_col = 1;
    vt.feed(vt::render_frame(nullptr, first, target, state));
    // What may reach the terminal meanwhile: a shell, its colours, a scrolling region.
    vt.feed("\x1b[?25h\x1b[1;31;44;5m\x1b[3;20r\x1b[20;70Hprompt$ ");
    Frame second = first;
    second.cursor_visible = false;
    draw_tile(second, 16, 46, "12");
    vt.feed(vt::render_frame(nullptr, second, target, state));
    Frame third = second;
    for (int row = 18; row <= 20; ++row) third.at(row, 40) = {'#', 0x1E};
    third.at(2, 0) = {'>', 0x4F};
    vt.feed(vt::render_frame(&second, third, target, state));
    const auto wrong = differences(vt, third, target);
    EXPECT_TRUE(wrong.empty()) << where << ": " << (wrong.empty() ? "" : wrong.front());
    EXPECT_EQ(vt.lines_scrolled(), 0) << where;
    EXPECT_FALSE(vt.cursor_visible()) << where;
  }
}

// The cursor is hidden or shown only when that changes, inside the update; a whole frame is
// drawn with it hidden, as the terminal may have shown it.
TEST(Renderer, CursorIsHiddenOrShownOnlyWhenThatChanges) {
  enum class Before { nothing, hidden, shown };
  struct Case {
    const char* name;
    Before before;
    bool shown_after;
    bool cells_change;
    int hides, shows;
  };
  const Case cases[] = {
      {"whole frame, cursor hidden", Before::nothing, false, true, 1, 0},
      {"whole frame, cursor shown", Before::nothing, true, true, 1, 1},
      {"shown, cells change", Before::shown, true, true, 0, 0},
      {"shown, cursor moves", Before::shown, true, false, 0, 0},
      {"shown, then hidden", Before::shown, false, true, 1, 0},
      {"hidden, cells change", Before::hidden, false, true, 0, 0},
      {"hidden, then shown", Before::hidden, true, false, 0, 1},
  };
  const RenderTarget target{ColorMode::truecolor, 0, 0};
  const std::string begin = "\x1b[?2026h";
  const auto count = [](const std::string& bytes, const std::string& what) {
    int n = 0;
    for (std::size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1))
      ++n;
    return n;
  };
  for (const Case& c : cases) {
    Frame before = puzzle_screen();
    before.cursor_visible = c.before == Before::shown;
    before.cursor_row = 3;
    before.cursor_col = 10;
    VtermScreen vt(25, 80);
    vt::RenderState state;
    vt.feed(vt::render_frame(nullptr, before, target, state));
    Frame after = before;
    after.cursor_visible = c.shown_after;
    after.cursor_row = 20;
    after.cursor_col = 60;
    if (c.cells_change) after.at(3, 40) = {'x', 0x1E};
    const std::string bytes =
        vt::render_frame(c.before == Before::nothing ? nullptr : &before, after, target, state);
    vt.feed(bytes);
    EXPECT_EQ(count(bytes, "\x1b[?25l"), c.hides) << c.name;
    EXPECT_EQ(count(bytes, "\x1b[?25h"), c.shows) << c.name;
    if (c.hides > 0) {
      EXPECT_EQ(bytes.find("\x1b[?25l"), begin.size()) << c.name << ": hidden before drawing";
    }
    EXPECT_EQ(vt.cursor_visible(), c.shown_after) << c.name;
    if (c.shown_after) {
      EXPECT_EQ(vt.cursor().row, 20) << c.name;
      EXPECT_EQ(vt.cursor().col, 60) << c.name;
    }
  }
}

struct Spot {
  int row, col;
};

// A frame's first move starts from where the last frame left the cursor: after the cell it
// wrote, or, after the screen's last column, on that row in a column not known. Each move is
// the shortest of CSI r;cH, CSI nG, CR, BS, CSI nA/B/C/D and rewriting the cells between; LF
// is never a move.
TEST(Renderer, FrameStartsFromWhereTheLastLeftTheCursor) {
  struct Case {
    Spot wrote, next;
    int origin_row, origin_col;
    const char* move;
  };
  const Case cases[] = {
      // The cursor waits at (5,10).
      {{5, 9}, {5, 10}, 0, 0, ""},
      {{5, 9}, {6, 10}, 0, 0, "\x1b[B"},
      {{5, 9}, {8, 10}, 0, 0, "\x1b[3B"},
      {{5, 9}, {20, 10}, 0, 0, "\x1b[15B"},
      {{5, 9}, {6, 0}, 0, 0, "\x1b[7H"},
      {{5, 9}, {6, 0}, 2, 5, "\x1b[9;6H"},
      {{5, 9}, {5, 8}, 0, 0, "\b\b"},
      {{5, 9}, {4, 10}, 0, 0, "\x1b[A"},
      {{5, 9}, {5, 12}, 0, 0, "xx"},
      {{5, 9}, {5, 40}, 0, 0, "\x1b[41G"},
      {{5, 9}, {0, 0}, 0, 0, "\x1b[H"},
      {{5, 9}, {0, 30}, 0, 0, "\x1b[;31H"},
      {{5, 9}, {17, 62}, 0, 0, "\x1b[18;63H"},
      // The cursor sticks on column 80, or waits there to wrap.
      {{5, 79}, {6, 0}, 0, 0, "\x1b[7H"},
      {{5, 79}, {5, 77}, 0, 0, "\x1b[78G"},
      {{5, 79}, {6, 79}, 0, 0, "\x1b[7;80H"},
      {{5, 79}, {6, 0}, 2, 5, "\x1b[9;6H"},
  };
  for (const char* autowrap : {"\x1b[?7l", "\x1b[?7h"}) {
    for (const Case& c : cases) {
      const RenderTarget target{ColorMode::truecolor, c.origin_row, c.origin_col};
      const std::string name = std::to_string(c.wrote.row) + "," + std::to_string(c.wrote.col) +
                               " then " + std::to_string(c.next.row) + "," +
                               std::to_string(c.next.col) + " at " + std::to_string(c.origin_row) +
                               "," + std::to_string(c.origin_col) +
                               (autowrap[4] == 'h' ? ", autowrap on" : "");
      Frame frame;
      for (console::Cell& cell : frame.cells) cell = {'x', 0x07};
      VtermScreen vt(25 + 2 * c.origin_row, 80 + 2 * c.origin_col);
      vt.feed(autowrap);
      vt::RenderState state;
      vt.feed(vt::render_frame(nullptr, frame, target, state));
      Frame wrote = frame;
      wrote.at(c.wrote.row, c.wrote.col) = {'y', 0x07};
      vt.feed(vt::render_frame(&frame, wrote, target, state));
      Frame next = wrote;
      next.at(c.next.row, c.next.col) = {'z', 0x07};
      const std::string bytes = vt::render_frame(&wrote, next, target, state);
      vt.feed(bytes);
      EXPECT_EQ(bytes, std::string("\x1b[?2026h") + c.move + "z\x1b[?2026l") << name;
      const auto wrong = differences(vt, next, target);
      EXPECT_TRUE(wrong.empty()) << name << ": " << (wrong.empty() ? "" : wrong.front());
      EXPECT_EQ(vt.lines_scrolled(), 0) << name;
    }
  }
}

// A blank shows only its background, so a blank that needs a new pen takes the foreground of
// the character after it: a tile's label " 2 " in black on grey, after its grey border on
// black, is one SGR change, and the border after it another.
TEST(Renderer, BlankBeforeACharacterChangesBothColoursAtOnce) {
  for (const Mode& mode : all_modes) {
    const RenderTarget target{mode.mode, 0, 0};
    Frame empty;
    for (console::Cell& cell : empty.cells) cell = {' ', 0x00};
    empty.at(5, 9) = {0xB3, 0x07};
    vt::RenderState state;
    VtermScreen vt(25, 80);
    vt.feed(vt::render_frame(nullptr, empty, target, state));
    Frame labelled = empty;
    const std::uint8_t label[] = {' ', '2', ' ', 0xB3};
    for (int i = 0; i < 4; ++i)
      labelled.at(5, 10 + i) = {label[i], static_cast<std::uint8_t>(i < 3 ? 0x70 : 0x07)};
    const std::string bytes = vt::render_frame(&empty, labelled, target, state);
    vt.feed(bytes);
    int changes = 0;
    for (std::size_t at = 0; (at = bytes.find("\x1b[", at)) != std::string::npos; ++at) {
      const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
      if (end != std::string::npos && bytes[end] == 'm') ++changes;
    }
    EXPECT_EQ(changes, 2) << mode.name << ": " << bytes;
    const auto wrong = differences(vt, labelled, target);
    EXPECT_TRUE(wrong.empty()) << mode.name << ": " << (wrong.empty() ? "" : wrong.front());
  }
}

// Unless the terminal has said it has no synchronized updates: then none, and the same screen.
TEST(Renderer, EveryFrameIsOneSynchronizedUpdate) {
  const Frame screen = puzzle_screen();
  Frame changed = screen;
  clear_area(changed, 7, 31, 3, 5, 0x00);
  RenderTarget target{ColorMode::truecolor, 0, 0};
  for (const std::string& bytes :
       {vt::render_frame(nullptr, screen, target), vt::render_frame(&screen, changed, target)}) {
    EXPECT_EQ(bytes.rfind("\x1b[?2026h", 0), 0u);
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "\x1b[?2026l");
    EXPECT_EQ(bytes.find("\x1b[?2026", 1), bytes.size() - 8);
  }
  target.sync_updates = false;
  VtermScreen vt(25, 80);
  for (const std::string& bytes :
       {vt::render_frame(nullptr, screen, target), vt::render_frame(&screen, changed, target)}) {
    EXPECT_EQ(bytes.find("\x1b[?2026"), std::string::npos);
    vt.feed(bytes);
  }
  const auto wrong = differences(vt, changed, target);
  EXPECT_TRUE(wrong.empty()) << (wrong.empty() ? "" : wrong.front());
}

// Erasing is used only where the terminal is known to fill erased cells with the background.
TEST(Renderer, TerminalsThatEraseInTheBackgroundColour) {
  const std::pair<const char*, bool> terms[] = {
      {"xterm", true},
      {"xterm-256color", true},
      {"xterm-direct", true},
      {"vte-256color", true},
      {"xterm-kitty", true},
      {"foot", true},
      {"tmux-256color", true},
      {"screen.xterm-256color", false},
      {"screen", false},
      {"screen-256color-bce", true},
      {"linux", true},
      {"vt100", false},
      {"rxvt-unicode", false},
      {"dumb", false},
      {"", false},
  };
  for (const auto& [term, erases] : terms) {
    EXPECT_EQ(vt::erases_in_background_colour(term), erases) << term;
  }
}

TEST(Renderer, SizeNoticeFitsInASmallTerminal) {
  for (const auto& [charset, charset_name] : all_charsets) {
    for (const Size size : {Size{24, 80}, Size{20, 60}, Size{10, 30}}) {
      VtermScreen vt(size.rows, size.cols);
      vt.feed("\x1b[?7l");
      const std::string bytes = vt::render_size_notice(size.rows, size.cols, charset);
      vt.feed(bytes);
      const std::string screen = vt.all_text();
      const std::string times = charset == Charset::utf8 ? "\u00d7" : "x";
      const std::string notice =
          size.cols >= 40 ? "enlarge the terminal to at least 80 " + times + " 25"
                          : std::string("enlarge the terminal to at least 80 ").substr(0, 30);
      EXPECT_NE(screen.find(notice), std::string::npos)
          << charset_name << " " << size.rows << "x" << size.cols << "\n"
          << screen;
      EXPECT_FALSE(vt.cursor_visible());
      EXPECT_EQ(vt.lines_scrolled(), 0);
      if (charset == Charset::legacy) {
        EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; }), 0);
      }
    }
  }
}

// A terminal that is not UTF-8 gets 7-bit bytes only: lines, shades and blocks in DEC Special
// Graphics, double lines as single ones, letters without their accents. Each case is drawn
// after a line character, so that G0 has to be switched back and forth; after the frame it is
// ASCII again.
TEST(Renderer, LegacyCharsetDrawsLinesWithDecGraphicsAndTheRestInAscii) {
  const std::vector<std::pair<std::uint8_t, char32_t>> cases = {
      {0xDA, U'\u250C'}, {0xBF, U'\u2510'}, {0xC0, U'\u2514'}, {0xD9, U'\u2518'}, {0xC4, U'\u2500'},
      {0xB3, U'\u2502'}, {0xC5, U'\u253C'}, {0xC3, U'\u251C'}, {0xC9, U'\u250C'}, {0xCD, U'\u2500'},
      {0xBA, U'\u2502'}, {0xCE, U'\u253C'}, {0xB5, U'\u2524'}, {0xD1, U'\u252C'}, {0xB0, U'\u2592'},
      {0xDB, U'\u2592'}, {0xDF, U'\u2592'}, {0xF8, U'\u00B0'}, {0xF1, U'\u00B1'}, {0xE3, U'\u03C0'},
      {0x9C, U'\u00A3'}, {0x04, U'\u25C6'}, {0x82, U'e'},      {0x8E, U'A'},      {0xA4, U'n'},
      {0xE1, U'B'},      {0xAB, U'%'},      {0x18, U'^'},      {0x10, U'>'},      {0x00, U' '},
      {0xFF, U' '},      {'q', U'q'},       {'_', U'_'},       {'~', U'~'},       {'7', U'7'},
      {'Q', U'Q'},
  };
  Frame frame;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int col = 2 * static_cast<int>(i);
    frame.at(3 + col / 80, col % 80) = {0xC4, 0x07};
    frame.at(3 + col / 80, col % 80 + 1) = {cases[i].first, 0x07};
  }
  const RenderTarget target{ColorMode::ansi16, 0, 0, Charset::legacy};
  const std::string bytes = vt::render_frame(nullptr, frame, target);
  EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; }), 0);
  VtermScreen vt(25, 80);
  vt.feed(bytes);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int col = 2 * static_cast<int>(i) + 1;
    EXPECT_EQ(static_cast<std::uint32_t>(vt.ch(3 + col / 80, col % 80)),
              static_cast<std::uint32_t>(cases[i].second))
        << "byte " << int{cases[i].first};
  }
  vt.feed("\x1b[20;1Hqx");
  EXPECT_EQ(vt.text(19, 0, 2), "qx") << "G0 left on DEC Special Graphics";
  // Every character of the code page in one frame: still never a byte above 0x7F.
  const std::string all = vt::render_frame(nullptr, every_attribute_and_character(), target);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](char c) { return c & 0x80; }), 0);
}

}  // namespace

namespace {

// The Linux console's table for DEC Special Graphics (its VT100 map, which pyte copies): it
// replaces more than the set's own 0x5F-0x7E, '0' with a block and '+' ',' '-' '.' with arrows.
// Modelled here as a table of what it shows for each byte; the bytes not named are themselves.
char32_t linux_console_graphics(char c) {
  static constexpr char32_t from_5f[] = {
      U'\u00A0', U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
      U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
      U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
      U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7'};
  switch (c) {
    case '+': return U'\u2192';
    case ',': return U'\u2190';
    case '-': return U'\u2191';
    case '.': return U'\u2193';
    case '0': return U'\u2588';
    default: break;
  }
  return c >= 0x5F && c <= 0x7E ? from_5f[c - 0x5F] : static_cast<char32_t>(c);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads legacy bytes as the Linux console would: G0 and G1 as designated (ESC ( and ESC )),
// SO and SI choosing between them, and what the graphics set shows through the table above.
// What comes out is the same screen in UTF-8, for libvterm to show.
class LinuxConsoleReading {
 public:
  std::string operator()(std::string_view legacy) {
    std::string out;
    for (std::size_t i = 0; i < legacy.size(); ++i) {
      const char c = legacy[i];
      if (c == '\x1b' && i + 2 < legacy.size() && (legacy[i + 1] == '(' || legacy[i + 1] == ')')) {
        graphics_[legacy[i + 1] == ')' ? 1 : 0] = legacy[i + 2] == '0';
        i += 2;
      } else if (c == '\x1b' && i + 1 < legacy.size() && legacy[i + 1] == '[') {
        const std::size_t end = legacy.find_first_not_of("0123456789;?", i + 2);
        out += legacy.substr(i, end + 1 - i);
        i = end;
      } else if (c == '\x0e' || c == '\x0f') {
        shifted_ = c == '\x0e';
      } else if (c >= 0x20 && c < 0x7F && graphics_[shifted_ ? 1 : 0]) {
        append_utf8(out, linux_console_graphics(c));
      } else {
        out += c;
      }
    }
    return out;
  }

 private:
  bool graphics_[2] = {false, false};
  bool shifted_ = false;
};

// What the Linux console shows for a glyph of the legacy table.
char32_t linux_glyph(std::uint8_t ch) {
  const auto glyph = vt::legacy_glyphs::of(ch);
  return glyph.graphics ? linux_console_graphics(glyph.byte) : static_cast<char32_t>(glyph.byte);
}

// A terminal that is not UTF-8 most likely is the Linux console. Every legacy frame of a long
// run of changes (tiles 10-15 among them), read through its table, shows each cell as the
// legacy table means it, which is the UTF-8 screen's character wherever that exists in both.
TEST(Renderer, LegacyFramesReadOnTheLinuxConsoleAreTheUtf8Screen) {
  for (const Mode& mode : {all_modes[0], all_modes[3]}) {
    RenderTarget legacy{mode.mode, 0, 0, Charset::legacy};
    RenderTarget utf8{mode.mode, 0, 0, Charset::utf8};
    VtermScreen on_linux(25, 80), on_utf8(25, 80);
    LinuxConsoleReading read;
    vt::RenderState legacy_state, utf8_state;
    std::mt19937 random(7);
    Frame shown = puzzle_screen();
    const char* labels[] = {"10", "11", "12", "13", "14", "15", "0+", ",."};
    for (int i = 0; i < 8; ++i) draw_tile(shown, 1 + 3 * (i / 4), 5 + 5 * (i % 4), labels[i]);
    const Frame* previous = nullptr;
    for (int step = 0; step < 200; ++step) {
      const Frame next = step == 0 ? shown : random_change(shown, random);
      on_linux.feed(read(vt::render_frame(previous, next, legacy, legacy_state)));
      on_utf8.feed(vt::render_frame(previous, next, utf8, utf8_state));
      shown = next;
      previous = &shown;
      for (int r = 0; r < console::screen_rows; ++r) {
        for (int c = 0; c < console::screen_cols; ++c) {
          const std::uint8_t ch = vt::drawn_char(shown.at(r, c), mode.mode);
          const char32_t meant = linux_glyph(ch);
          const char32_t seen = on_linux.ch(r, c) == 0 ? U' ' : on_linux.ch(r, c);
          ASSERT_EQ(static_cast<std::uint32_t>(seen), static_cast<std::uint32_t>(meant))
              << mode.name << " step " << step << " at " << r << "," << c << ", byte " << int{ch};
          if (meant == vt::cp437::to_unicode(ch)) {
            const char32_t in_utf8 = on_utf8.ch(r, c) == 0 ? U' ' : on_utf8.ch(r, c);
            ASSERT_EQ(static_cast<std::uint32_t>(seen), static_cast<std::uint32_t>(in_utf8))
                << mode.name << " step " << step << " at " << r << "," << c;
          }
        }
      }
    }
  }
}

}  // namespace
