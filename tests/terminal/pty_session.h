#pragma once

// A program run in a pseudo-terminal whose output goes into a libvterm screen. The terminal's
// answers to the program's queries go back into the pty, as a real terminal's would.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terminal/vterm_screen.h"

namespace terminal_testing {

using namespace std::chrono_literals;

// Waits in these tests are deadlines against a hang, not measurements.
inline constexpr auto deadline = 5s;

// The modes a shell leaves a terminal in: canonical, echoing, signals on, CR/NL mapped.
inline termios shell_modes() {
  termios modes{};
  modes.c_iflag = ICRNL | IXON | BRKINT | IMAXBEL | IUTF8;
  modes.c_oflag = OPOST | ONLCR;
  modes.c_cflag = CS8 | CREAD | B38400;
  modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  const cc_t defaults[][2] = {{VINTR, 3},  {VQUIT, 28}, {VERASE, 127}, {VKILL, 21}, {VEOF, 4},
                              {VSTART, 17}, {VSTOP, 19}, {VSUSP, 26}, {VMIN, 1},  {VTIME, 0}};
  for (const auto& [index, value] : defaults) modes.c_cc[index] = value;
  cfsetispeed(&modes, B38400);
  cfsetospeed(&modes, B38400);
  return modes;
}

struct Launch {
  std::string program;
  std::vector<std::pair<std::string, std::string>> environment;
  int rows = 25;
  int cols = 80;
  bool ignore_hangup = false;
  std::string before;  // what the "shell" had on the screen before the program started
};

class PtySession {
 public:
  explicit PtySession(const Launch& launch)
      : screen_(launch.rows, launch.cols), modes_(shell_modes()) {
    screen_.feed(launch.before);
    winsize size{static_cast<unsigned short>(launch.rows), static_cast<unsigned short>(launch.cols), 0, 0};
    pid_ = forkpty(&master_, nullptr, &modes_, &size);
    if (pid_ == 0) run_child(launch);
    if (pid_ > 0) slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~PtySession() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  bool started() const { return pid_ > 0 && slave_ >= 0; }
  VtermScreen& screen() { return screen_; }
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

  void type(std::string_view bytes) { [[maybe_unused]] auto n = ::write(master_, bytes.data(), bytes.size()); }
  // Keys as libvterm itself encodes them.
  void type_key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE) {
    screen_.type_key(key, mod);
    type(screen_.take_output());
  }
  void type_char(char32_t c, VTermModifier mod = VTERM_MOD_NONE) {
    screen_.type_char(c, mod);
    type(screen_.take_output());
  }

  void resize(int rows, int cols) {
    screen_.resize(rows, cols);
    winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  // Reads output until the condition holds or the deadline passes.
  bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit = deadline) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      pump(10);
    }
    return true;
  }
  // Reads output for a while (to see that something does not happen).
  void settle(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) pump(10);
  }

  // The exit status once the program has ended, reading its last output meanwhile.
  std::optional<int> wait_for_exit() {
    wait_until([&] {
      if (!status_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
      }
      return status_.has_value();
    });
    pump(50);
    return status_;
  }

  void hang_up() {
    ::close(master_);
    master_ = -1;
  }

  termios slave_modes() const {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return modes;
  }
  const termios& modes_at_start() const { return modes_; }

 private:
  [[noreturn]] static void run_child(const Launch& launch) {
    for (const auto& [name, value] : launch.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (launch.ignore_hangup) ::signal(SIGHUP, SIG_IGN);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::execl(launch.program.c_str(), launch.program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }

  void pump(int timeout_ms) {
    if (master_ < 0) return;
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, timeout_ms) <= 0) return;
    char buffer[8192];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    output_.append(buffer, static_cast<std::size_t>(n));
    screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    const std::string answers = screen_.take_output();
    if (!answers.empty()) type(answers);
  }

  VtermScreen screen_;
  termios modes_;
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string output_;
};

}  // namespace terminal_testing
