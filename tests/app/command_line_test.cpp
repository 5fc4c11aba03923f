/*
 * Tests how the game's arguments are parsed and answered. The parameterized cases feed argument
 * lists to parse_command_line and compare the command, the offending argument and the switches;
 * the sound test does the same for the cone. The answer tests go on through answer_command_line,
 * with string streams in place of standard output and standard error, so no process is started.
 * The last test reads the help text for its content and line width.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using app::Command;

// The defaults stand for the usual line: no unknown argument, mouse and resize on. Members are
// filled in order, so a case that turns resize off must also spell out unknown and mouse.
struct ArgsCase {
  const char* name;
  std::vector<const char*> args;
  Command expected;
  std::string unknown = "";
  bool mouse = true;
  bool resize = true;
};

// GoogleTest finds this by argument-dependent lookup when it shows a failing parameter, so it must
// stay in the namespace of ArgsCase.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLine, AnswersItsOptionsAndNamesTheFirstUnknownArgument) {
  const ArgsCase& c = GetParam();
  const app::CommandLine line = app::parse_command_line(c.args);
  EXPECT_EQ(line.command, c.expected);
  EXPECT_EQ(line.unknown, c.unknown);
  // The switches count whatever the command is: "--no-mouse" before "-h" must leave mouse false
  // although help is answered.
  EXPECT_EQ(line.mouse, c.mouse);
  EXPECT_EQ(line.resize, c.resize);
}

// A long name may be cut short while it fits one option only: "--no-m" is --no-mouse, but "--no"
// fits --no-resize too and is unknown. One dash starts a bundle of single letters, so "-no-mouse"
// fails at its first and is reported as "-n". The first argument that answers or fails decides:
// "-h" hides a later "--bogus", and "--bogus" a later "--help". After "--" even "--help" is an
// unknown argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        ArgsCase{"none", {}, Command::play}, ArgsCase{"long_help", {"--help"}, Command::help},
        ArgsCase{"short_help", {"-h"}, Command::help},
        ArgsCase{"long_version", {"--version"}, Command::version},
        ArgsCase{"short_version", {"-V"}, Command::version},
        ArgsCase{"start_of_a_long_name", {"--vers"}, Command::version},
        ArgsCase{"bundled_short_options_first_wins", {"-Vh"}, Command::version},
        ArgsCase{"first_answering_option_wins", {"--version", "--help"}, Command::version},
        ArgsCase{"answer_before_an_unknown_one", {"-h", "--bogus"}, Command::help},
        ArgsCase{"double_dash_alone", {"--"}, Command::play},
        ArgsCase{"no_mouse", {"--no-mouse"}, Command::play, "", false},
        ArgsCase{"no_mouse_shortened", {"--no-m"}, Command::play, "", false},
        ArgsCase{"shortened_to_two_options", {"--no"}, Command::unknown_option, "--no"},
        ArgsCase{"no_resize", {"--no-resize"}, Command::play, "", true, false},
        ArgsCase{"no_resize_and_no_mouse", {"--no-r", "--no-m"}, Command::play, "", false, false},
        ArgsCase{"no_mouse_then_help", {"--no-mouse", "-h"}, Command::help, "", false},
        ArgsCase{"no_mouse_misspelt", {"--no-mice"}, Command::unknown_option, "--no-mice"},
        ArgsCase{"no_mouse_with_one_dash", {"-no-mouse"}, Command::unknown_option, "-n"},
        ArgsCase{"no_mouse_with_a_value", {"--no-mouse="}, Command::unknown_option, "--no-mouse="},
        ArgsCase{"unknown_long", {"--bogus"}, Command::unknown_option, "--bogus"},
        ArgsCase{"long_name_with_more_after_it", {"--helpme"}, Command::unknown_option, "--helpme"},
        ArgsCase{"long_name_with_a_value", {"--help=all"}, Command::unknown_option, "--help=all"},
        ArgsCase{"long_name_with_one_dash", {"-version"}, Command::unknown_option, "-v"},
        ArgsCase{"unknown_in_a_bundle", {"-xh"}, Command::unknown_option, "-x"},
        ArgsCase{
            "unknown_before_an_answer", {"--bogus", "--help"}, Command::unknown_option, "--bogus"},
        ArgsCase{"a_file_name", {"tiles.sys"}, Command::unknown_option, "tiles.sys"},
        ArgsCase{"a_lone_dash", {"-"}, Command::unknown_option, "-"},
        ArgsCase{"empty_argument", {""}, Command::unknown_option, ""},
        ArgsCase{"bare_double_dash_name", {"---"}, Command::unknown_option, "---"},
        ArgsCase{"an_option_after_the_double_dash",
                 {"--", "--help"},
                 Command::unknown_option,
                 "--help"}),
    [](const testing::TestParamInfo<ArgsCase>& param_info) {
      // GoogleTest takes only letters, digits and underscores in a test name and wants each name
      // once, so the case names keep to that.
      return std::string(param_info.param.name);
    });

// The cone is on unless the raw wave is asked for, also together with the other options.
TEST(CommandLineSound, RawSoundTurnsTheConeOff) {
  EXPECT_TRUE(app::parse_command_line(std::vector<const char*>{}).cone);
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"--raw-sound"}, {"--raw"}, {"--no-mouse", "--raw-sound"}}) {
    const app::CommandLine line = app::parse_command_line(args);
    EXPECT_EQ(line.command, Command::play) << args.back();
    EXPECT_FALSE(line.cone) << args.back();
  }
  EXPECT_TRUE(app::parse_command_line(std::vector<const char*>{"--no-mouse"}).cone);
}

struct Answer {
  std::optional<int> status;
  std::string out;
  std::string errors;
};

// Takes the arguments through parsing and answering. The streams are read only after
// answer_command_line has returned, when they hold everything it wrote.
Answer answer(std::vector<const char*> args) {
  std::ostringstream out;
  std::ostringstream errors;
  const std::optional<int> status =
      app::answer_command_line(app::parse_command_line(args), "/opt/games/kavrin", out, errors);
  return {status, out.str(), errors.str()};
}

TEST(CommandLineAnswer, UnknownOptionGoesToStandardErrorWithTheUsageAndStatusTwo) {
  const Answer a = answer({"--bogus"});
  EXPECT_EQ(a.status, 2);
  EXPECT_EQ(a.out, "");
  EXPECT_EQ(a.errors,
            "kavrin: unknown option '--bogus'\n"
            "Usage: kavrin [-h|--help] [-V|--version] [--no-mouse] [--no-resize]\n"
            "              [--raw-sound]\n");
}

TEST(CommandLineAnswer, HelpAndVersionGoToStandardOutputWithStatusZero) {
  const Answer help = answer({"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.errors, "");
  // Only the start is compared, as the help goes on after the usage.
  EXPECT_TRUE(
      help.out.starts_with("Usage: kavrin [-h|--help] [-V|--version] [--no-mouse] [--no-resize]\n"
                           "              [--raw-sound]\n"))
      << help.out;

  const Answer version = answer({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "kavrin 2.0\n");
  EXPECT_EQ(version.errors, "");
}

TEST(CommandLineAnswer, PlayIsNoAnswer) {
  const Answer a = answer({});
  // An empty status differs from the 0 of help and version: nothing was answered, so nothing may
  // be printed either.
  EXPECT_EQ(a.status, std::nullopt);
  EXPECT_EQ(a.out + a.errors, "");
}

// What a newcomer needs from --help: every option, the keys, how to leave, and both files
// with the places the tune is looked for.
TEST(CommandLineText, HelpNamesOptionsKeysLeavingAndBothFiles) {
  const std::string help = app::help_text("/opt/games/kavrin");
  // The newline in the last entry pins the directory to the end of its line.
  for (const char* words :
       {"-h, --help", "-V, --version", "--no-mouse", "--no-resize", "--raw-sound", "Shift+drag",
        "tiles.sys", "tiletune.dmz", "arrow", "Esc", "F10", "S ", "X ", "M ", "Q in the menu",
        "Ctrl+C is a key", "any key", "current directory", "else from /opt/games/kavrin\n"}) {
    EXPECT_NE(help.find(words), std::string::npos) << words;
  }
  // end is the index of the newline, so end - start is the line's length without it: 80 characters
  // pass, 81 fail.
  for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  }
}

}  // namespace
