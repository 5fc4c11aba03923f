// The real binary at the edges of start-up and exit: output on another terminal than input,
// a descriptor limit too low to start, help and version that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/game_launch.h"
#include "support/plain_run.h"
#include "support/pty_screen.h"
#include "support/temp_dir.h"

namespace {

using testing_support::exit_code;
using testing_support::Launch;
using testing_support::menu_shown;
using testing_support::PtyScreen;
using testing_support::TempDir;
using testing_support::VtermScreen;
using namespace std::chrono_literals;

bool shell_modes_back(const termios& modes) {
  return (modes.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG) &&
         (modes.c_oflag & (OPOST | ONLCR)) == (OPOST | ONLCR);
}

// The game run by a shell line first, as `sh -c 'LINE' kavrin ARGS...`: "$0" is the game.
Launch launched_by(const TempDir& dir, const std::string& line,
                   const std::vector<std::string>& arguments = {}) {
  Launch launch = testing_support::game_launch(dir.path());
  launch.arguments = {"-c", line, launch.program};
  launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
  launch.program = "/bin/sh";
  return launch;
}

// A second terminal for the game's output, as a shell's modes leave it, 80 x 25; what the
// game writes there is read into a screen of its own.
class OutputTerminal {
 public:
  OutputTerminal() : screen_(25, 80, testing_support::PlainCells::pc_grey_on_black) {
    termios modes = testing_support::shell_modes();
    winsize size{25, 80, 0, 0};
    if (::openpty(&master_, &slave_, nullptr, &modes, &size) != 0) return;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~OutputTerminal() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  OutputTerminal(const OutputTerminal&) = delete;
  OutputTerminal& operator=(const OutputTerminal&) = delete;

  std::string path() const { return ::ttyname(slave_); }
  VtermScreen& screen() { return screen_; }
  termios modes() const {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return modes;
  }
  // Reads what is there; the terminal's answers go back through the game's input.
  void read(PtyScreen& input) {
    char buffer[16384];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) {
      screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    const std::string answers = screen_.take_output();
    if (!answers.empty()) input.send(answers);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  VtermScreen screen_;
};

// Every cell's character and colours, row by row.
std::string cells(const VtermScreen& screen) {
  std::string all;
  for (int row = 0; row < 25; ++row) {
    all += screen.text(row) + "|";
    for (int col = 0; col < 80; ++col) {
      const auto fg = screen.foreground(row, col);
      const auto bg = screen.background(row, col);
      all += std::to_string(fg.r + 256 * (fg.g + 256 * fg.b)) + "/" +
             std::to_string(bg.r + 256 * (bg.g + 256 * bg.b)) + " ";
    }
    all += "\n";
  }
  return all;
}

constexpr std::string_view down = "\x1b[B";

// Input from one terminal, output to another whose modes keep OPOST and ONLCR: the screen
// equals that of the game on one terminal, after start and after a key; both terminals get
// their modes back, at a quit and from the signal handlers.
TEST(SplitTerminals, OutputOnAnotherTerminalShowsTheSameScreenAndBothAreRestored) {
  TempDir one_dir;
  PtyScreen one(testing_support::game_launch(one_dir.path()));
  ASSERT_TRUE(one.started());
  ASSERT_TRUE(one.wait_until([&] { return menu_shown(one); })) << one.screen().all_text();
  one.send(down);
  one.settle(200ms);

  for (const int ending_signal : {0, SIGTERM}) {
    SCOPED_TRACE(ending_signal == 0 ? "Q" : "SIGTERM");
    TempDir split_dir;
    OutputTerminal output;
    PtyScreen input(launched_by(split_dir, "exec \"$0\" >\"$1\"", {output.path()}));
    ASSERT_TRUE(input.started());
    const auto until = [&](const std::function<bool()>& condition) {
      const auto give_up = std::chrono::steady_clock::now() + testing_support::deadline;
      while (!condition() && std::chrono::steady_clock::now() < give_up) {
        input.settle(10ms);
        output.read(input);
      }
      return condition();
    };
    ASSERT_TRUE(until([&] { return output.screen().text(9, 33, 15) == "Work the Puzzle"; }))
        << output.screen().all_text();
    input.send(down);
    const auto end = std::chrono::steady_clock::now() + 200ms;
    until([&] { return std::chrono::steady_clock::now() >= end; });
    EXPECT_EQ(output.screen().all_text(), one.screen().all_text());
    EXPECT_EQ(cells(output.screen()), cells(one.screen()));

    if (ending_signal == 0) {
      input.send("q");
    } else {
      input.signal(ending_signal);
    }
    std::optional<int> status;
    until([&] { return (status = input.poll_exit()).has_value(); });
    output.read(input);
    if (ending_signal == 0) {
      EXPECT_EQ(exit_code(status), 0);
    } else {
      EXPECT_EQ(testing_support::end_signal(status), ending_signal);
    }
    EXPECT_TRUE(shell_modes_back(input.modes()));
    EXPECT_TRUE(shell_modes_back(output.modes()));
    EXPECT_FALSE(output.screen().alternate_screen());
  }
}

// `ulimit -n 5`: no descriptor is left for the signal relay's pipe; the report says so and the
// terminal is as the shell left it.
TEST(DescriptorLimit, TooLowToStartIsReportedWithItsCause) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's own files need more descriptors";
#endif
  TempDir dir;
  PtyScreen game(launched_by(dir, "ulimit -n 5 && exec \"$0\""));
  ASSERT_TRUE(game.started());
  const auto status = game.wait_for_exit();
  EXPECT_EQ(exit_code(status), 1);
  // The sound system's client library may complain first, on lines of its own.
  const std::string report = "kavrin: cannot start: Too many open files\r\n";
  const std::string& out = game.output();
  EXPECT_TRUE(out.ends_with(report)) << out;
  EXPECT_TRUE(out.size() == report.size() || out[out.size() - report.size() - 1] == '\n') << out;
  EXPECT_TRUE(shell_modes_back(game.modes()));
}

// Help and version that do not reach standard output are failures, named as GNU programs
// name them.
TEST(AnswersThatCannotBeWritten, ExitOneWithAWriteError) {
  struct Case {
    const char* option;
    testing_support::Output output;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"--help", testing_support::Output::full_device,
       "kavrin: write error: No space left on device\n"},
      {"--version", testing_support::Output::full_device,
       "kavrin: write error: No space left on device\n"},
      {"--help", testing_support::Output::closed, "kavrin: write error: Bad file descriptor\n"},
      {"--version", testing_support::Output::closed, "kavrin: write error: Bad file descriptor\n"},
      {"--version", testing_support::Output::pipe, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + std::to_string(static_cast<int>(c.output)));
    TempDir dir;
    const auto run = testing_support::run_plain({testing_support::kavrin_binary(), c.option},
                                                dir.path(), c.output);
    EXPECT_EQ(exit_code(run.status), c.report.empty() ? 0 : 1);
    EXPECT_EQ(run.errors, c.report);
  }
}

}  // namespace
