/*
 * Runs the game as the child of a pseudo-terminal and plays the person and the terminal at its
 * other end. The constructor forks, the child becomes the game or a small shell above it, and the
 * game's pid comes back through a pipe. From then on nothing runs in the background: output
 * reaches the emulated screen only when a wait or a send calls pump(). pump() and send() call each
 * other, since the emulated screen's answers go back as input and sending must keep reading.
 */
#include "reliability/game_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace reliability {
namespace {

constexpr uid_t nobody = 65534;

// The modes a shell leaves a terminal in: canonical, echoing, signals on, CR/NL mapped.
termios shell_modes() {
  termios modes{};
  modes.c_iflag = ICRNL | IXON | BRKINT | IUTF8;
  modes.c_oflag = OPOST | ONLCR;
  modes.c_cflag = CS8 | CREAD | B38400;
  modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  // Entries not listed stay 0, which on Linux switches that control character off.
  const cc_t defaults[][2] = {{VINTR, 3},  {VQUIT, 28}, {VERASE, 127}, {VKILL, 21}, {VEOF, 4},
                              {VSTART, 17}, {VSTOP, 19}, {VSUSP, 26}, {VMIN, 1},  {VTIME, 0}};
  for (const auto& [index, value] : defaults) modes.c_cc[index] = value;
  cfsetispeed(&modes, B38400);
  cfsetospeed(&modes, B38400);
  return modes;
}

// Runs only in a forked child. The exit status tells which step failed: 126 the directory, 125 the
// change of user, 127 the exec.
[[noreturn]] void exec_game(const GameLaunch& launch) {
  if (::chdir(launch.dir.c_str()) != 0) ::_exit(126);
  ::setenv("TERM", "xterm-256color", 1);
  ::setenv("COLORTERM", "truecolor", 1);
  // An ignored signal stays ignored across exec, so the game starts with SIGHUP ignored.
  if (launch.hangup == Hangup::ignored) ::signal(SIGHUP, SIG_IGN);
  if (launch.privileges == Privileges::dropped && ::geteuid() == 0) {
    // The group goes first: once the user is nobody, the process may no longer change its group.
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(125);
  }
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  // This path is used after the chdir, so a relative one is looked up from launch.dir.
  const std::string binary = kavrin_binary();
  ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

void write_pid(int fd, pid_t pid) {
  [[maybe_unused]] const ssize_t n = ::write(fd, &pid, sizeof pid);
}

// What a job-control shell does for a foreground job: its own group, given the terminal.
[[noreturn]] void run_stand_in_shell(const GameLaunch& launch, int pid_fd) {
  int go[2];
  if (::pipe(go) != 0) ::_exit(126);
  const pid_t game = ::fork();
  if (game == 0) {
    ::setpgid(0, 0);
    // The game holds here until it owns the terminal. Closing its own copy of the write end lets
    // the read see end-of-file, and exit 126, if the shell dies before the go-ahead.
    char ready = 0;
    ::close(go[1]);
    if (::read(go[0], &ready, 1) != 1) ::_exit(126);
    exec_game(launch);
  }
  ::setpgid(game, game);
  ::tcsetpgrp(STDIN_FILENO, game);
  write_pid(pid_fd, game);
  [[maybe_unused]] const ssize_t n = ::write(go[1], "g", 1);
  int status = 0;
  while (::waitpid(game, &status, 0) < 0 && errno == EINTR) {
  }
  // Ends the way the game ended, so that the waiting test sees the game's own status: exit 1
  // becomes exit 1, and death by SIGTERM becomes death by SIGTERM.
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  ::signal(WTERMSIG(status), SIG_DFL);
  ::raise(WTERMSIG(status));
  ::_exit(128 + WTERMSIG(status));
}

}  // namespace

std::string kavrin_binary() {
  const char* dir = std::getenv("KAVRIN_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/kavrin";
}

GameTerminal::GameTerminal(const GameLaunch& launch) : screen_(25, 80) {
  int pid_pipe[2];
  if (::pipe2(pid_pipe, O_CLOEXEC) != 0) return;
  termios modes = shell_modes();
  winsize size{25, 80, 0, 0};
  child_ = ::forkpty(&master_, nullptr, &modes, &size);
  if (child_ == 0) {
    ::close(pid_pipe[0]);
    if (launch.group == Group::own_group) run_stand_in_shell(launch, pid_pipe[1]);
    // exec keeps the pid, so it can be reported before the game starts.
    write_pid(pid_pipe[1], ::getpid());
    exec_game(launch);
  }
  ::close(pid_pipe[1]);
  if (child_ > 0) {
    // If the child dies before reporting, the read meets end-of-file and game_ becomes -1, which
    // makes started() false.
    if (::read(pid_pipe[0], &game_, sizeof game_) != sizeof game_) game_ = -1;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ::close(pid_pipe[0]);
}

GameTerminal::~GameTerminal() {
  // A status already collected means the pid is free for reuse and must not be signalled.
  // Otherwise the game is killed first, since killing the shell alone would leave it running.
  if (child_ > 0 && !status_) {
    if (game_ > 0) ::kill(game_, SIGKILL);
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

// The master does not block, so a large text goes out in pieces: 100000 bytes take at least 25
// writes. Whatever is left after the deadline or a hang-up is not sent.
void GameTerminal::send(std::string_view bytes) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!bytes.empty() && master_ >= 0 && std::chrono::steady_clock::now() < end) {
    pollfd fd{master_, POLLIN | POLLOUT, 0};
    if (::poll(&fd, 1, 10) <= 0) continue;
    if (fd.revents & POLLIN) pump(0);
    if (!(fd.revents & POLLOUT)) continue;
    const ssize_t n = ::write(master_, bytes.data(), std::min<std::size_t>(bytes.size(), 4096));
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void GameTerminal::resize(int rows, int cols) {
  // The screen changes first, so that what the game draws for the new size lands on a screen of
  // that size.
  screen_.resize(rows, cols);
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void GameTerminal::hang_up() {
  ::close(master_);
  // Marks the terminal as gone for send(), pump() and the destructor.
  master_ = -1;
}

bool GameTerminal::wait_until(const std::function<bool()>& condition,
                              std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds succeeds even with a limit
  // of zero.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    pump(10);
  }
  return true;
}

void GameTerminal::settle(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) pump(10);
}

std::optional<int> GameTerminal::wait_for_exit(std::chrono::milliseconds limit) {
  wait_until(
      [&] {
        int status = 0;
        // The child can be reaped only once, so the status is kept for later calls. WNOHANG lets
        // wait_until() go on reading, without which a game blocked on output could never end.
        if (!status_ && ::waitpid(child_, &status, WNOHANG) == child_) status_ = status;
        return status_.has_value();
      },
      limit);
  // One more read picks up what was written just before the end.
  pump(50);
  return status_;
}

bool GameTerminal::stopped() const {
  std::ifstream stat("/proc/" + std::to_string(game_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may itself hold spaces or parentheses, so the last one counts. In "123
  // (kavrin) T 1" it is at 11 and the state at 13.
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

termios GameTerminal::modes() const {
  termios modes{};
  ::tcgetattr(slave_, &modes);
  return modes;
}

void GameTerminal::pump(int timeout_ms) {
  // Sleeps for the timeout instead, so that callers' wait loops do not spin after a hang-up.
  if (master_ < 0) {
    ::poll(nullptr, 0, timeout_ms);
    return;
  }
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, timeout_ms) <= 0) return;
  char buffer[16384];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    ::poll(nullptr, 0, timeout_ms);  // hung up: nothing more will come
    return;
  }
  output_.append(buffer, static_cast<std::size_t>(n));
  screen_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  const std::string answers = screen_.take_output();
  if (!answers.empty()) send(answers);
}

}  // namespace reliability
