#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using app::Command;

struct ArgsCase {
  const char* name;
  std::vector<const char*> args;
  Command expected;
};

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(CommandLine, AnswersHelpAndVersionAndIgnoresTheRest) {
  const ArgsCase& c = GetParam();
  EXPECT_EQ(app::parse_command_line(c.args), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(ArgsCase{"none", {}, Command::play},
                      ArgsCase{"help", {"--help"}, Command::help},
                      ArgsCase{"version", {"--version"}, Command::version},
                      ArgsCase{"after an unknown one", {"tiles.sys", "--version"}, Command::version},
                      ArgsCase{"first one answered", {"--version", "--help"}, Command::version},
                      ArgsCase{"near misses are ignored", {"--helpme", "-version", "help"},
                               Command::play}));

TEST(CommandLine, NoMouseIsAskedByItsExactName) {
  struct Case {
    std::vector<const char*> args;
    bool off;
  };
  const Case cases[] = {
      {{}, false},
      {{"--no-mouse"}, true},
      {{"tiles.sys", "--no-mouse"}, true},
      {{"--no-mice", "-no-mouse", "no-mouse", "--no-mouse="}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::mouse_off_asked(c.args), c.off) << (c.args.empty() ? "none" : c.args.back());
    EXPECT_EQ(app::parse_command_line(c.args), Command::play);
  }
}

TEST(CommandLineText, HelpNamesTheKeysAndBothFiles) {
  const std::string_view help = app::help_text();
  for (const char* word : {"tiles.sys", "tiletune.dmz", "arrow", "Esc", "F10", "S ", "X ", "M ",
                           "--no-mouse", "Shift+drag"}) {
    EXPECT_NE(help.find(word), std::string_view::npos) << word;
  }
  EXPECT_EQ(app::version_text(), "kavrin 2.0\n");
}

}  // namespace
