// The words of the two information pages. Each page is one screen: no line may wrap in an
// 80-column window, so every line stays within 79 characters.
#include <array>

#include "info/info_pages.h"

namespace info {

namespace {

using namespace std::string_view_literals;

// Rows 0-24; the closing line ends at row 24 without a line break.
constexpr std::array program_lines{
    "     The object of the puzzle is to slide the fifteen numbered tiles about"sv,
    "   inside the frame until they stand in numerical order: the top row reads"sv,
    "   1-2-3-4, the second 5-6-7-8, the third 9-10-11-12, and the bottom row"sv,
    "   13-14-15, followed by the blank space in the lower right corner."sv,
    ""sv,
    "     The arrow keys move the tiles: each press slides the tile beside the"sv,
    "   blank space into it, in the direction of the arrow. You steer the tile,"sv,
    "   not the blank, so at first the keys may seem to work the wrong way round;"sv,
    "   most players get used to them after a minute or two."sv,
    ""sv,
    "     The S key scrambles the tiles with moves the frame itself allows: each"sv,
    "   press slides one tile at random. The X key is the expert scramble: it"sv,
    "   lifts tiles out of the frame and puts them back wherever it likes, and"sv,
    "   may leave an arrangement that can never be solved. S keeps the puzzle"sv,
    "   as it was, solvable or unsolvable, so once the tiles cannot be put in"sv,
    "   order, S will not help you: only more presses of X, or quitting the"sv,
    "   program and starting it again, will lead you out."sv,
    ""sv,
    "     Sound and colour can both be adjusted from the main menu. In Sound"sv,
    "   Setup you can try out another sound duration and hear it at once; a"sv,
    "   duration of zero turns the sound off. If the words in the four corners"sv,
    "   of the puzzle screen disturb you, Color Setup can make them blend into"sv,
    "   the background: give the screen background black or dark grey letters"sv,
    "   on black, and the words all but disappear."sv,
    "     Have fun!"sv,
};

// Rows 0-22, each followed by a line break, so the cursor waits at the start of row 23.
constexpr std::array notice_lines{
    "                       KAVRIN v.2.0            December 2026"sv,
    "                          by the Kavrin developers"sv,
    ""sv,
    "     Kavrin is free. You may use it for as long as you like, make as many"sv,
    "   copies of it as you wish, and share them with your friends, your family,"sv,
    "   your school, your club or anyone else who would like to play. You may"sv,
    "   pass it on in any way you please, and nobody needs to be asked for"sv,
    "   leave to do so."sv,
    ""sv,
    "     The program comes with no warranty of any kind. It is offered as it"sv,
    "   is, in the hope that it gives some pleasure, and whoever uses it does so"sv,
    "   at their own risk."sv,
    ""sv,
    "     No payment is asked for it: not now, not later, not ever."sv,
    ""sv,
    "               Use it."sv,
    "               Copy it."sv,
    "               Share it."sv,
    ""sv,
    "     If you enjoy the puzzle, the best thanks is to pass it on to someone"sv,
    "   else who might enjoy it too. There is nothing to register, nothing to"sv,
    "   send and nobody to pay. Have fun sliding the tiles, and may every"sv,
    "   scramble come out right in the end!"sv,
};

}  // namespace

// The span points into constexpr arrays at namespace scope, so it stays valid for the whole run
// and the caller may keep it without copying. Its length is deduced from the array: 25 lines for
// the program page, 23 for the notice.
std::span<const std::string_view> page_lines(Page page) {
  // An added line reaches the caller with no other edit here, but a 26th would push the program
  // page past row 24 and scroll its first line away.
  if (page == Page::program_page) return program_lines;
  // Every value other than program_page lands here, so a new Page enumerator would show the notice
  // text until it gets a case of its own.
  return notice_lines;
}

// Settles only the break after the last line; write_page puts one after each earlier line in any
// case. The 25 program lines thus get 24 breaks and the cursor stays on row 24, while the 23
// notice lines get 23 and it ends on row 23.
FinalBreak final_break(Page page) {
  // Tests the same condition as page_lines, and the two must agree: the full-height text paired
  // with a closing newline would lose its top row before the reader sees it.
  return page == Page::program_page ? FinalBreak::none : FinalBreak::newline;
}

}  // namespace info
