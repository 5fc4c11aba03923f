/*
 * Starts helper programs by fork and exec, collects their output and makes sure they are waited
 * for. Both ways of starting one share exec_child, which runs in the child and never returns, and
 * wait_until_ended, which polls in the parent up to a deadline. ChildProcess keeps a program
 * running in the background until stop or its destructor, while output_of runs one to its end.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// In the child, after fork: the environment set, standard output where it belongs, the program.
[[noreturn]] void exec_child(const std::vector<std::string>& argv, const Environment& environment,
                             int out_fd, int err_fd) {
  for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
  ::dup2(out_fd, STDOUT_FILENO);
  ::dup2(err_fd, STDERR_FILENO);
  const int null_in = ::open("/dev/null", O_RDONLY);
  // With the null device as input, a program that reads gets end of file at once instead of
  // waiting on the test's terminal.
  if (null_in >= 0) ::dup2(null_in, STDIN_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Also gives true when waitpid fails for a reason other than an interruption, as there is then no
// child left to wait for; status is not set in that case.
bool wait_until_ended(pid_t pid, Clock::duration limit, int& status) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
                           const std::filesystem::path& log, bool pipe_output) {
  const int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  int out[2] = {-1, -1};
  // Leaving early keeps pid_ at -1, so started() is false and stop() does nothing.
  if (log_fd < 0 || (pipe_output && ::pipe2(out, O_CLOEXEC) != 0)) {
    if (log_fd >= 0) ::close(log_fd);
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) exec_child(argv, environment, pipe_output ? out[1] : log_fd, log_fd);
  ::close(log_fd);
  // The parent must drop its write end, or a reader would never see end of file after the child
  // ends.
  if (pipe_output) {
    ::close(out[1]);
    output_ = out[0];
  }
}

ChildProcess::~ChildProcess() {
  stop();
  if (output_ >= 0) ::close(output_);
}

// Asking also reaps an ended child. reaped_ records this because the system may then reuse the
// number, and stop() must not signal an unrelated process.
bool ChildProcess::running() {
  if (pid_ <= 0 || reaped_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
  return !reaped_;
}

void ChildProcess::stop(int signal) {
  if (pid_ <= 0 || reaped_) return;
  int status = 0;
  ::kill(pid_, signal);
  if (!wait_until_ended(pid_, 3s, status)) {
    ::kill(pid_, SIGKILL);
    wait_until_ended(pid_, 3s, status);
  }
  reaped_ = true;
}

std::string output_of(const std::vector<std::string>& argv, const Environment& environment,
                      std::chrono::milliseconds limit) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) exec_child(argv, environment, out[1], null_fd);
  ::close(out[1]);
  if (null_fd >= 0) ::close(null_fd);
  std::string text;
  const auto deadline = Clock::now() + limit;
  for (bool open = true; open && Clock::now() < deadline;) {
    pollfd fd{out[0], POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The remaining time is cut to whole milliseconds, so 0.4 ms becomes 0; adding 1 makes poll
    // sleep instead of spinning.
    if (::poll(&fd, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    open = n > 0 || (n < 0 && errno == EINTR);
  }
  ::close(out[0]);
  int status = 0;
  // A program that closed its output still gets the rest of the limit to exit, and at least a
  // second: with 10 s allowed and output ending at 9.8 s, it has 1 s, not 0.2.
  if (pid > 0 &&
      !wait_until_ended(pid, std::max<Clock::duration>(deadline - Clock::now(), 1s), status)) {
    ::kill(pid, SIGKILL);
    wait_until_ended(pid, 3s, status);
    return {};
  }
  return text;
}

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // The bound is inclusive so that an empty last entry is tried too: "/a:" gives "/a", then "",
  // which means the current directory.
  for (std::size_t from = 0; from <= dirs.size();) {
    const std::size_t to = std::min(dirs.find(':', from), dirs.size());
    const std::filesystem::path candidate =
        std::filesystem::path(dirs.substr(from, to - from)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

}  // namespace testing_support
