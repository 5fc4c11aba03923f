/*
 * Forks a child that execs the program with standard input on /dev/null, while the parent gathers
 * standard output and standard error from two pipes in one poll loop. The loop ends when both
 * pipes reach end of file or the limit passes; in the second case the child is killed. Either way
 * wait4 reaps it and yields the wait status and the peak memory together.
 */
#include "support/plain_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {
namespace {

[[noreturn]] void exec_with(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                            Output output, int out_write, int err_write) {
  // Exit code 126 means the folder could not be entered, 127 that the exec failed. A relative
  // argv[0] is resolved after this chdir, and execv does no PATH search.
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
  const int none = ::open("/dev/null", O_RDONLY);
  ::dup2(none, STDIN_FILENO);
  // The pipe ends are close-on-exec but dup2's copies are not, so the program keeps only the
  // copies. With the other two outputs no copy is made, and the output pipe simply reaches end of
  // file at the exec.
  if (output == Output::pipe) ::dup2(out_write, STDOUT_FILENO);
  if (output == Output::full_device) ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
  if (output == Output::closed) ::close(STDOUT_FILENO);
  ::dup2(err_write, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

}  // namespace

PlainRun run_plain(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                   Output output, std::chrono::milliseconds limit) {
  PlainRun run;
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) exec_with(argv, dir, output, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_pipes = 2;
  while (open_pipes > 0 && std::chrono::steady_clock::now() - start < limit) {
    if (::poll(fds, 2, 50) <= 0) continue;
    for (pollfd& fd : fds) {
      // A closed pipe reports POLLHUP without POLLIN; the read then returns 0 and the pipe is
      // counted off. poll skips an entry whose descriptor is -1.
      if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
      if (n > 0) {
        (fd.fd == out[0] ? run.output : run.errors).append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      ::close(fd.fd);
      fd.fd = -1;
      --open_pipes;
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  if (open_pipes > 0) ::kill(child, SIGKILL);
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) == child && open_pipes == 0) run.status = status;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peak_kilobytes = usage.ru_maxrss;
  return run;
}

}  // namespace testing_support
