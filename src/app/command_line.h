#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

enum class Command { play, help, version, unknown_option };

// What the arguments ask for. The game itself takes none: the options only answer and exit,
// or change how the terminal is used.
struct CommandLine {
  Command command = Command::play;
  std::string unknown;  // the argument that was not understood, as it was written
  bool mouse = true;    // false: the terminal is not asked to report the mouse (--no-mouse)
  bool resize = true;   // false: a small terminal is not asked to grow (--no-resize)
  bool cone = true;     // false: the loudspeaker's raw square wave, without its cone (--raw-sound)
};

// One option: a short letter (or '\0'), a long name without its dashes, a line of help, and
// what it does to the command line. Answering options end the parsing.
struct Option {
  char short_name;
  std::string_view long_name;
  std::string_view help;
  void (*apply)(CommandLine&);
};

// Read the way GNU programs read them: "-h", "-hV", "--help", an unambiguous start of a long
// name such as "--vers", and "--" to end the options. The first answering option wins;
// anything else is an unknown option.
CommandLine parse_command_line(std::span<const char* const> args);

// `installed_data_dir` is where the installed tune lives, named in the help.
std::string help_text(std::string_view installed_data_dir);
std::string usage_line();
std::string_view version_text();

// The answer to a command line that does not start the game: help or version on `out`
// (status 0), an unknown option and the usage line on `errors` (status 2). Nothing for play.
std::optional<int> answer_command_line(const CommandLine& line, std::string_view installed_data_dir,
                                       std::ostream& out, std::ostream& errors);

}  // namespace app
