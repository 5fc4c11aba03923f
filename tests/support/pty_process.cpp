#include "support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {
namespace {

constexpr uid_t nobody = 65534;

int milliseconds(std::chrono::milliseconds wait) { return static_cast<int>(wait.count()); }

[[noreturn]] void exec_program(const Launch& launch) {
  if (!launch.dir.empty() && ::chdir(launch.dir.c_str()) != 0) ::_exit(126);
  for (const std::string& name : launch.removed_environment) ::unsetenv(name.c_str());
  for (const auto& [name, value] : launch.environment) ::setenv(name.c_str(), value.c_str(), 1);
  // As a terminal starts its shell: nothing ignored or blocked that the launch did not ask for
  // (a test run in the background of a shell has SIGINT and SIGQUIT ignored).
  for (const int number : {SIGINT, SIGQUIT, SIGTERM}) ::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGHUP, launch.hangup == Hangup::ignored ? SIG_IGN : SIG_DFL);
  // The group goes first: after setuid the process would no longer have the right to change it.
  if (launch.privileges == Privileges::dropped && ::geteuid() == 0) {
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(125);
  }
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  if (launch.address_space != 0) {
    const rlimit space{launch.address_space, launch.address_space};
    ::setrlimit(RLIMIT_AS, &space);
  }
  std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
  for (const std::string& argument : launch.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

void write_pid(int fd, pid_t pid) {
  [[maybe_unused]] const ssize_t n = ::write(fd, &pid, sizeof pid);
}

// What a job-control shell does for a foreground job: its own group, given the terminal.
[[noreturn]] void run_stand_in_shell(const Launch& launch, int pid_fd) {
  // This pipe holds the program back until its group owns the terminal. Started earlier, it would
  // be a background job, and reading the terminal or setting its modes could stop it.
  int go[2];
  if (::pipe(go) != 0) ::_exit(126);
  const pid_t program = ::fork();
  if (program == 0) {
    ::setpgid(0, 0);
    char ready = 0;
    ::close(go[1]);
    // The program's own copy of the write end is closed above, so if the shell dies first this
    // read returns 0 instead of waiting forever.
    if (::read(go[0], &ready, 1) != 1) ::_exit(126);
    exec_program(launch);
  }
  ::setpgid(program, program);
  ::tcsetpgrp(STDIN_FILENO, program);
  write_pid(pid_fd, program);
  [[maybe_unused]] const ssize_t n = ::write(go[1], "g", 1);
  int status = 0;
  // Without WUNTRACED a stop signal does not end this wait; the shell stays until the program
  // exits or is killed.
  while (::waitpid(program, &status, 0) < 0 && errno == EINTR) {
  }
  // The shell ends the way the program did, so the wait status of child_ reads as the program's
  // own: exit code 3 becomes exit code 3, and death by SIGTERM becomes death by SIGTERM.
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  ::signal(WTERMSIG(status), SIG_DFL);
  ::raise(WTERMSIG(status));
  ::_exit(128 + WTERMSIG(status));
}

}  // namespace

termios shell_modes() {
  termios modes{};
  modes.c_iflag = ICRNL | IXON | BRKINT | IMAXBEL | IUTF8;
  modes.c_oflag = OPOST | ONLCR;
  modes.c_cflag = CS8 | CREAD | B38400;
  modes.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
  // VMIN 1 and VTIME 0 matter once canonical mode is off: a read then waits for at least one byte,
  // with no timeout.
  const cc_t defaults[][2] = {{VINTR, 3},   {VQUIT, 28}, {VERASE, 127}, {VKILL, 21}, {VEOF, 4},
                              {VSTART, 17}, {VSTOP, 19}, {VSUSP, 26},   {VMIN, 1},   {VTIME, 0}};
  for (const auto& [index, value] : defaults) modes.c_cc[index] = value;
  cfsetispeed(&modes, B38400);
  cfsetospeed(&modes, B38400);
  return modes;
}

std::optional<int> exit_code(const std::optional<int>& wait_status) {
  if (!wait_status || !WIFEXITED(*wait_status)) return std::nullopt;
  return WEXITSTATUS(*wait_status);
}

int end_signal(const std::optional<int>& wait_status) {
  return wait_status && WIFSIGNALED(*wait_status) ? WTERMSIG(*wait_status) : 0;
}

PtyProcess::PtyProcess(const Launch& launch, Sink output) : output_(std::move(output)) {
  int pid_pipe[2];
  if (::pipe2(pid_pipe, O_CLOEXEC) != 0) return;
  termios modes = shell_modes();
  if (launch.start_modes == StartModes::raw) ::cfmakeraw(&modes);
  winsize size{static_cast<unsigned short>(launch.rows), static_cast<unsigned short>(launch.cols),
               0, 0};
  started_at_ = std::chrono::steady_clock::now();
  child_ = ::forkpty(&master_, nullptr, &modes, &size);
  if (child_ == 0) {
    ::close(pid_pipe[0]);
    // Does not return, so the two lines below run only when the program itself is the session
    // leader.
    if (launch.group == Group::own_group) run_stand_in_shell(launch, pid_pipe[1]);
    write_pid(pid_pipe[1], ::getpid());
    exec_program(launch);
  }
  ::close(pid_pipe[1]);
  if (child_ > 0) {
    // Blocks until the pid is written, so pid() is valid as soon as the constructor returns. If
    // the child ends without writing, the read comes up short and started() stays false.
    if (::read(pid_pipe[0], &program_, sizeof program_) != sizeof program_) program_ = -1;
    // Our own slave descriptor keeps the terminal alive after the program ends, so modes() still
    // works and the master does not report a hang-up. O_NOCTTY keeps it from becoming the test's
    // controlling terminal.
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ::close(pid_pipe[0]);
}

PtyProcess::~PtyProcess() {
  if (child_ > 0 && !status_) {
    if (program_ > 0) ::kill(program_, SIGKILL);
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void PtyProcess::signal(int number) const { ::kill(program_, number); }

void PtyProcess::write(std::string_view bytes) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!bytes.empty() && master_ >= 0 && std::chrono::steady_clock::now() < end) {
    pollfd fd{master_, POLLIN | POLLOUT, 0};
    if (::poll(&fd, 1, 10) <= 0) continue;
    // Drained even while there is input left to send: a program blocked on its own output would
    // not get round to reading its input.
    if (fd.revents & POLLIN) read(0ms);
    if (!(fd.revents & POLLOUT)) continue;
    // The master is non-blocking, so fewer bytes may be accepted than offered; only those are
    // dropped from the front and the rest is tried again.
    const ssize_t n = ::write(master_, bytes.data(), std::min<std::size_t>(bytes.size(), 4096));
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool PtyProcess::read(std::chrono::milliseconds wait) {
  // After hang_up() this still sleeps for the full wait, so that loops calling read() do not spin.
  if (master_ < 0) {
    ::poll(nullptr, 0, milliseconds(wait));
    return false;
  }
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, milliseconds(wait)) <= 0) return false;
  char buffer[16384];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) {
    ::poll(nullptr, 0, milliseconds(wait));  // hung up: nothing more will come
    return false;
  }
  output_(std::string_view(buffer, static_cast<std::size_t>(n)));
  return true;
}

bool PtyProcess::read_until(const std::function<bool()>& condition,
                            std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so one that already holds succeeds without reading,
  // and one met by the last read still counts.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    read(10ms);
  }
  return true;
}

void PtyProcess::read_for(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) read(10ms);
}

std::optional<int> PtyProcess::wait_for_exit(std::chrono::milliseconds limit) {
  read_until([&] { return poll_exit().has_value(); }, limit);
  // What it wrote last (leaving the alternate screen, say) may still be unread.
  const auto give_up = std::chrono::steady_clock::now() + 1s;
  // Reads on until 50 ms pass without output. The one-second cap matters when the program is still
  // running at the limit and keeps writing.
  while (read(50ms) && std::chrono::steady_clock::now() < give_up) {
  }
  return poll_exit();
}

void PtyProcess::resize(int rows, int cols) {
  // When the size really changes, the kernel sends SIGWINCH to the terminal's foreground process
  // group.
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(cols), 0, 0};
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProcess::hang_up() {
  ::close(master_);
  // Makes read() and write() treat the terminal as gone and keeps the destructor from closing the
  // descriptor again.
  master_ = -1;
}

std::optional<int> PtyProcess::poll_exit() {
  int status = 0;
  // Reaps at most once, since a second waitpid for the same child would fail; later calls return
  // the stored status.
  if (!status_ && child_ > 0 && ::waitpid(child_, &status, WNOHANG) == child_) status_ = status;
  return status_;
}

bool PtyProcess::stopped() const {
  std::ifstream stat("/proc/" + std::to_string(program_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The program's name stands in parentheses and may itself contain spaces or parentheses, so the
  // last one is sought. In "42 (a) b) T 1" the state is the T two characters after it.
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

termios PtyProcess::modes() const {
  termios modes{};
  ::tcgetattr(slave_, &modes);
  return modes;
}

}  // namespace testing_support
