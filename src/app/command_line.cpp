#include "app/command_line.h"

namespace app {

Command parse_command_line(std::span<const char* const> args) {
  for (std::string_view arg : args) {
    if (arg == "--help") return Command::help;
    if (arg == "--version") return Command::version;
  }
  return Command::play;
}

bool mouse_off_asked(std::span<const char* const> args) {
  for (std::string_view arg : args) {
    if (arg == "--no-mouse") return true;
  }
  return false;
}

std::string_view help_text() {
  return "Usage: kavrin [--help | --version | --no-mouse]\n"
         "\n"
         "Kavrin is a sliding-tile puzzle for an 80 x 25 colour terminal: slide fifteen\n"
         "numbered tiles in a 4 x 4 frame until they read 1 to 15 in order.\n"
         "\n"
         "Menu:    Up/Down, Home/End, PgUp/PgDn move the bar; Enter or F10 chooses;\n"
         "         the capital letter of an item chooses it at once; Esc closes the menu.\n"
         "Puzzle:  the arrow keys slide a tile into the empty cell; S makes one random\n"
         "         move; X makes one expert step (it may leave the puzzle unsolvable);\n"
         "         M goes back to the menu.\n"
         "Mouse:   a click on a menu item chooses it; on a tile in line with the empty\n"
         "         cell it slides the tiles up to it; on M, S or X it acts as that key;\n"
         "         in the colour palette it picks a colour, and a second click chooses\n"
         "         it. While the game has the mouse, Shift+drag still selects text in\n"
         "         xterm and VTE terminals; --no-mouse leaves the mouse to the terminal.\n"
         "\n"
         "Files, in the current directory:\n"
         "  tiles.sys     the colour and sound settings; read at start, written at quit\n"
         "  tiletune.dmz  an optional tune played when the puzzle is solved; only read\n";
}

std::string_view version_text() { return "kavrin 2.0\n"; }

}  // namespace app
