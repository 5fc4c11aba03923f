/*
 * Runs a program as a child on a pseudo-terminal and talks to it through the master side. The
 * reading calls share pending_: read_until leaves there what came after its marker, and the next
 * reading call starts with those bytes, so the order of output is kept. The exit status can be
 * collected only once, which reaped_ records, as the pid may then belong to another process.
 * Stopping also reads from the master, so the master is closed last.
 */
#include "pty_process.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace bench {
namespace {

[[noreturn]] void exec_child(const std::vector<std::string>& argv,
                             const std::vector<PtyProcess::Env>& env, const std::string& dir) {
  // This runs in the child after the fork, so the bench's own environment is untouched.
  for (const PtyProcess::Env& e : env) {
    if (e.value.empty()) {
      ::unsetenv(e.name.c_str());
    } else {
      ::setenv(e.name.c_str(), e.value.c_str(), 1);
    }
  }
  // _exit, not exit: the child holds copies of the parent's stdio buffers and exit handlers, which
  // must not be flushed or run twice.
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

// Rounded down to whole milliseconds and never negative, because poll takes a negative timeout as
// no limit.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

PtyProcess::PtyProcess(const std::vector<std::string>& argv, const std::vector<Env>& env,
                       const std::string& dir) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  termios raw{};
  ::cfmakeraw(&raw);
  // Taken before the fork, so times measured from it include process creation and exec.
  started_at_ = Clock::now();
  pid_ = ::forkpty(&master_, nullptr, &raw, &size);
  if (pid_ == 0) exec_child(argv, env, dir);
}

PtyProcess::~PtyProcess() {
  stop();
  if (master_ >= 0) ::close(master_);
}

void PtyProcess::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // A write may take only part of the bytes; the loop sends the rest. A failure other than an
    // interruption ends the call with the remainder unsent.
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// False at end of output (the program closed the terminal or ended).
bool PtyProcess::read_some(std::string& into, std::chrono::milliseconds wait) {
  pollfd fd{master_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, static_cast<int>(wait.count()));
  if (ready < 0) return errno == EINTR;
  // A timeout also returns true, with nothing appended; callers notice it by the clock or by the
  // unchanged size.
  if (ready == 0) return true;
  char buffer[65536];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // Linux reports EIO on the master once the other side is closed, so that counts as end of
  // output, like a read of 0.
  return n < 0 && errno == EINTR;
}

std::string PtyProcess::read_until(std::string_view marker, std::chrono::milliseconds limit,
                                   bool* found) {
  const auto deadline = Clock::now() + limit;
  std::string got = std::move(pending_);
  pending_.clear();
  for (;;) {
    // The whole buffer is searched each time, since a marker can arrive split over two reads.
    const std::size_t at = got.find(marker);
    if (at != std::string::npos) {
      // With marker "|" and "ab|cd" read, "ab|" is returned and "cd" waits in pending_.
      pending_ = got.substr(at + marker.size());
      got.resize(at + marker.size());
      if (found) *found = true;
      return got;
    }
    const int left = remaining_ms(deadline);
    if (left == 0 || !read_some(got, std::chrono::milliseconds(left))) break;
  }
  if (found) *found = false;
  return got;
}

std::string PtyProcess::read_to_end(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string got = std::move(pending_);
  pending_.clear();
  while (remaining_ms(deadline) > 0 && read_some(got, std::chrono::milliseconds(remaining_ms(deadline)))) {
  }
  return got;
}

std::string PtyProcess::drain(std::chrono::milliseconds quiet) {
  std::string got = std::move(pending_);
  pending_.clear();
  for (;;) {
    const std::size_t before = got.size();
    // No growth means a full `quiet` wait brought nothing; each arrival starts the wait anew.
    if (!read_some(got, quiet) || got.size() == before) return got;
  }
}

bool PtyProcess::ended() {
  // A failed fork leaves pid_ at -1, which waitpid would take as any child and kill as every
  // process it may signal.
  if (pid_ <= 0 || reaped_) return true;
  int status = 0;
  reaped_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
  return reaped_;
}

void PtyProcess::stop() {
  if (ended()) return;
  int status = 0;
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    // A program blocked on writing to a full terminal could not exit, so its output is read and
    // dropped while it gets about a second (100 x 10 ms) to end.
    drain(std::chrono::milliseconds(0));
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  reaped_ = true;
}

}  // namespace bench
