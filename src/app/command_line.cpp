/*
 * Turns the program's arguments into a CommandLine and answers those that do not start the game.
 * parse_command_line hands the arguments one by one to apply_argument, which looks each option up
 * in a single table, by letter or by name, and runs that entry's function on the line being built.
 * Parsing stops at the first answering option or the first argument not understood.
 * answer_command_line then writes the matching text and gives an exit status, or gives nothing
 * when the game is to be played. The usage line and the option list in the help are built from the
 * same table.
 */
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <utility>

namespace app {
namespace {

// A new option is one more line here; the usage line and the help follow from it.
constexpr std::array options{
    Option{'h', "help", "show this help and exit",
           [](CommandLine& line) { line.command = Command::help; }},
    Option{'V', "version", "show the version and exit",
           [](CommandLine& line) { line.command = Command::version; }},
    Option{'\0', "no-mouse", "leave the mouse to the terminal",
           [](CommandLine& line) { line.mouse = false; }},
    Option{'\0', "no-resize", "leave the terminal's size alone",
           [](CommandLine& line) { line.resize = false; }},
    Option{'\0', "raw-sound", "play the raw square wave, without the loudspeaker's cone",
           [](CommandLine& line) { line.cone = false; }},
};

const Option* find_short(char letter) {
  for (const Option& option : options) {
    // '\0' marks an option without a letter, so a '\0' asked for matches nothing rather than the
    // first such option.
    if (option.short_name != '\0' && option.short_name == letter) return &option;
  }
  return nullptr;
}

// The option named exactly, else the only one whose name starts so.
const Option* find_long(std::string_view name) {
  const Option* found = nullptr;
  int starting = 0;
  for (const Option& option : options) {
    // An exact name wins at once, even if it is also the start of a longer one.
    if (option.long_name == name) return &option;
    if (!name.empty() && option.long_name.starts_with(name)) {
      found = &option;
      ++starting;
    }
  }
  // Two or more candidates are ambiguous and count as not found: "no-" starts both no-mouse and
  // no-resize, while "no-r" starts only no-resize.
  return starting == 1 ? found : nullptr;
}

// An unknown option counts as answered too, so it ends the parsing just as help does.
bool answered(const CommandLine& line) { return line.command != Command::play; }

// Builds a fresh line, so whatever earlier options had set, such as mouse = false, is back at its
// default.
CommandLine unknown(std::string argument) {
  return CommandLine{Command::unknown_option, std::move(argument)};
}

// One argument applied to `line`; false when it was not understood.
bool apply_argument(std::string_view arg, CommandLine& line) {
  // Tested before the single dash, since "--help" also begins with '-' and would otherwise be read
  // as a group of letters.
  if (arg.starts_with("--")) {
    const Option* option = find_long(arg.substr(2));
    if (!option) return false;
    option->apply(line);
    return true;
  }
  // A lone "-" and a word without a dash are refused here; the caller then reports the whole
  // argument.
  if (arg.size() < 2 || arg[0] != '-') return false;
  // Letters are applied from left to right until one answers: "-hV" shows the help and never looks
  // at V.
  for (std::size_t i = 1; i < arg.size() && !answered(line); ++i) {
    const Option* option = find_short(arg[i]);
    if (!option) {
      // Returns true although the letter is unknown, because the line already names it: for "-xV"
      // the message says '-x'. With false the caller would report '-xV' instead.
      line = unknown(std::string{'-', arg[i]});
      return true;
    }
    option->apply(line);
  }
  return true;
}

std::string option_names(const Option& option) {
  std::string names;
  if (option.short_name != '\0') names = std::string{'-', option.short_name} + ", ";
  return names + "--" + std::string(option.long_name);
}

}  // namespace

CommandLine parse_command_line(std::span<const char* const> args) {
  CommandLine line;
  bool options_ended = false;
  for (std::string_view arg : args) {
    // "--" has to be caught before apply_argument, which would take it for a long option with an
    // empty name. After it every argument is unknown, a second "--" included, as the game takes no
    // operands.
    if (!options_ended && arg == "--") {
      options_ended = true;
      continue;
    }
    if (options_ended || !apply_argument(arg, line)) return unknown(std::string(arg));
    // Later arguments are not even checked: "--help --bogus" shows the help, "--bogus --help" is
    // an error.
    if (answered(line)) return line;
  }
  return line;
}

// The options in brackets, wrapped under the first one where a line would pass 80 columns.
std::string usage_line() {
  const std::string start = "Usage: kavrin";
  std::string usage = start;
  std::size_t line_start = 0;
  for (const Option& option : options) {
    std::string item = "[";
    if (option.short_name != '\0') item += std::string{'-', option.short_name} + "|";
    item += "--" + std::string(option.long_name) + "]";
    // Counts the current line, a space and the item. After "[--no-resize]" the first line is 67
    // long, and " [--raw-sound]" would make it 81, so that item starts the second line.
    if (usage.size() - line_start + 1 + item.size() > 80) {
      usage += "\n" + std::string(start.size(), ' ');
      // The index just after the line break, so that the indent counts towards the width of the
      // new line.
      line_start = usage.size() - start.size();
    }
    usage += " " + item;
  }
  return usage;
}

std::string help_text(std::string_view installed_data_dir) {
  std::string help = usage_line();
  help +=
      "\n\n"
      "Kavrin is a sliding-tile puzzle for an 80 x 25 colour terminal: slide fifteen\n"
      "numbered tiles in a 4 x 4 frame until they read 1 to 15 in order.\n"
      "\n"
      "Options:\n";
  for (const Option& option : options) {
    std::string names = option_names(option);
    // Pads to 16 columns but leaves at least two spaces, so a name of 15 characters or more pushes
    // its help text to the right instead of touching it.
    names.resize(std::max<std::size_t>(names.size() + 2, 16), ' ');
    help += "  " + names + std::string(option.help) + "\n";
  }
  help +=
      "A long option may be shortened while it stays unambiguous: --no-m, --vers.\n"
      "\n"
      "Menu:    Up/Down, Home/End, PgUp/PgDn move the bar; Enter or F10 chooses;\n"
      "         the capital letter of an item chooses it at once; Esc closes the menu.\n"
      "Puzzle:  the arrow keys slide a tile into the empty cell; S makes one random\n"
      "         move; X makes one expert step (it may leave the puzzle unsolvable);\n"
      "         M goes back to the menu.\n"
      "Winning: the screen stays as it is while a rising sweep and the tune play,\n"
      "         about 5 s; the first key pressed meanwhile only ends the tune.\n"
      "Sound:   the Sound Setup duration is in hundredths of a second, and the sweep\n"
      "         lasts 37 times it: 5, the default, is a 1.9 s sweep, each 1 more adds\n"
      "         0.37 s (100 is 37 s, which no key cuts short); 0 is silent.\n"
      "Mouse:   a click on a menu item chooses it; on a tile in line with the empty\n"
      "         cell it slides the tiles up to it; on M, S or X it acts as that key;\n"
      "         in the colour palette it picks a colour, and a second click chooses\n"
      "         it. While the game has the mouse, Shift+drag still selects text in\n"
      "         xterm and VTE terminals; --no-mouse leaves the mouse to the terminal.\n"
      "Leaving: Q in the menu (M gets there from the puzzle) saves the settings and\n"
      "         quits. Ctrl+C is a key like any other. A page or a notice ends with\n"
      "         any key.\n"
      "\n"
      "Files:\n"
      "  tiles.sys     the colour and sound settings, in the current directory;\n"
      "                read at start, written at quit\n"
      "  tiletune.dmz  the tune played when the puzzle is solved; only read. Taken from\n"
      "                the current directory, else from ";
  help += std::string(installed_data_dir) + "\n";
  return help;
}

std::string_view version_text() { return "kavrin 2.0\n"; }

// The text is written but not flushed here; main flushes standard output afterwards and turns the
// status into 1 if that fails.
std::optional<int> answer_command_line(const CommandLine& line, std::string_view installed_data_dir,
                                       std::ostream& out, std::ostream& errors) {
  switch (line.command) {
    case Command::play: return std::nullopt;
    case Command::help: out << help_text(installed_data_dir); return 0;
    case Command::version: out << version_text(); return 0;
    case Command::unknown_option:
      errors << "kavrin: unknown option '" << line.unknown << "'\n" << usage_line() << '\n';
      return 2;
  }
  return std::nullopt;
}

}  // namespace app
