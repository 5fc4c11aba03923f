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

TEST(CommandLineText, HelpNamesTheKeysAndBothFiles) {
  const std::string_view help = app::help_text();
  for (const char* word : {"tiles.sys", "tiletune.dmz", "arrow", "Esc", "F10", "S ", "X ", "M "}) {
    EXPECT_NE(help.find(word), std::string_view::npos) << word;
  }
  EXPECT_EQ(app::version_text(), "kavrin 2.0\n");
}

}  // namespace
