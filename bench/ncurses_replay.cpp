// Draws recorded frames with ncurses on its terminal, one refresh per frame, and marks the
// end of each one, so the bench can count what ncurses writes for the same frames as ours.
// Usage: bench_ncurses_replay FRAME_FILE truecolor|256|16
#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string_view>

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <unistd.h>

#include "frame_file.h"
#include "vt/cp437.h"
#include "vt/legacy_glyphs.h"
#include "vt/sgr_colors.h"

namespace {

enum class Depth { truecolor, palette256, ansi16 };

// A colour as ncurses takes it for this depth: direct RGB (the terminal type is
// xterm-direct), or a palette index.
int ncurses_color(int pc_color, Depth depth) {
  switch (depth) {
    case Depth::truecolor: {
      const vt::Rgb c = vt::cga_rgb(pc_color);
      return (c.r << 16) | (c.g << 8) | c.b;
    }
    case Depth::palette256: return vt::palette256_color(pc_color);
    case Depth::ansi16: return vt::ansi_color(pc_color & 7) + (pc_color & 8);
  }
  return 0;
}

// One pair per colour attribute without blink: pair 1 + (attr & 0x7F).
void make_pairs(Depth depth) {
  for (int attr = 0; attr < 128; ++attr) {
    init_extended_pair(attr + 1, ncurses_color(attr & 15, depth),
                       ncurses_color((attr >> 4) & 7, depth));
  }
}

// In a UTF-8 locale the character itself; else the glyph ours draws, line drawing through
// ncurses' own alternate character set.
void put_cell(int row, int col, const console::Cell& cell, bool utf8) {
  int pair = 1 + (cell.attr & 0x7F);
  const attr_t blink = (cell.attr & 0x80) ? A_BLINK : A_NORMAL;
  if (!utf8) {
    const auto glyph = vt::legacy_glyphs::of(cell.ch);
    const chtype ch = glyph.graphics ? NCURSES_ACS(glyph.byte) : static_cast<chtype>(glyph.byte);
    mvaddch(row, col, ch | blink | COLOR_PAIR(0));
    mvchgat(row, col, 1, blink, static_cast<short>(0), &pair);
    return;
  }
  const wchar_t text[2] = {static_cast<wchar_t>(vt::cp437::to_unicode(cell.ch)), 0};
  cchar_t c;
  setcchar(&c, text, blink, 0, &pair);
  mvadd_wch(row, col, &c);
}

void mark() {
  std::fflush(stdout);
  const std::string_view marker = bench::frame_marker;
  if (::write(STDOUT_FILENO, marker.data(), marker.size()) < 0) std::perror("write");
}

void draw(const console::Frame& frame, bool& cursor_shown, bool utf8) {
  for (int row = 0; row < console::screen_rows; ++row) {
    for (int col = 0; col < console::screen_cols; ++col) {
      put_cell(row, col, frame.at(row, col), utf8);
    }
  }
  if (frame.cursor_visible != cursor_shown) {
    curs_set(frame.cursor_visible ? 1 : 0);
    cursor_shown = frame.cursor_visible;
  }
  leaveok(stdscr, frame.cursor_visible ? FALSE : TRUE);
  if (frame.cursor_visible) move(frame.cursor_row, frame.cursor_col);
  refresh();
  mark();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FRAME_FILE truecolor|256|16\n", argv[0]);
    return 2;
  }
  const auto frames = bench::read_frames(argv[1]);
  if (!frames) return 2;
  const Depth depth = std::strcmp(argv[2], "truecolor") == 0 ? Depth::truecolor
                      : std::strcmp(argv[2], "256") == 0     ? Depth::palette256
                                                             : Depth::ansi16;
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = std::strcmp(codeset, "UTF-8") == 0;
  initscr();
  raw();
  noecho();
  nonl();
  typeahead(-1);
  start_color();
  make_pairs(depth);
  curs_set(0);
  bool cursor_shown = false;
  mark();
  for (const console::Frame& frame : *frames) draw(frame, cursor_shown, utf8);
  endwin();
  return 0;
}
