/*
 * Gives the terminal back to the shell when a signal ends or stops the program, and turns resizes
 * and resumes into events for ordinary code. install fills one static record, puts the handlers in
 * place and only then sets active; the handlers work from that record and send each event as one
 * byte through a pipe. wake_fd is the end to wait on and take_events empties it. A Hold keeps the
 * signals off for a stretch of code.
 */
#include "console/terminal/signal_relay.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace console::signal_relay {
namespace {

// SIGABRT too: an uncaught exception ends in abort(), and the shell should not be left raw.
constexpr std::array<int, 5> fatal_signals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT};
constexpr std::array<int, 9> handled_signals = {SIGTERM, SIGINT,  SIGHUP,   SIGQUIT, SIGABRT,
                                                SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE};
constexpr char resize_event = 'w';
constexpr char resume_event = 'c';

// The one record the handlers read. Written only while the handlers are out.
struct Record {
  Terminal terminal{};
  std::array<char, 256> leave{};
  std::size_t leave_length = 0;
  int pipe_read = -1;
  int pipe_write = -1;
  std::array<struct sigaction, handled_signals.size()> previous{};
  std::array<bool, handled_signals.size()> replaced{};
  // Set while the handlers may change the terminal's modes; a handler can read and write this type
  // in one piece.
  volatile sig_atomic_t active = 0;
};
Record record;

void write_all(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

void notify(char event) {
  if (record.pipe_write >= 0) {
    // The result is dropped: the pipe does not block, and a handler could do nothing about a full
    // one.
    [[maybe_unused]] const ssize_t n = ::write(record.pipe_write, &event, 1);
  }
}

// Async-signal-safe: write and tcsetattr only.
void leave_terminal() {
  write_all(record.terminal.output_fd, record.leave.data(), record.leave_length);
  ::tcsetattr(record.terminal.termios_fd, TCSANOW, &record.terminal.original);
}

void enter_raw() { ::tcsetattr(record.terminal.termios_fd, TCSANOW, &record.terminal.raw); }

void set_action(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // After a resize or a resume, restartable system calls carry on; the other handled signals make
  // them fail with EINTR.
  action.sa_flags = signal_number == SIGWINCH || signal_number == SIGCONT ? SA_RESTART : 0;
  ::sigaction(signal_number, &action, nullptr);
}

void on_fatal(int signal_number) {
  // A signal can arrive between a failed call and the check of its errno, so the handlers put
  // errno back.
  const int saved_errno = errno;
  if (record.active) leave_terminal();
  record.active = 0;
  // The default action takes over once this handler returns and the signal is unblocked.
  set_action(signal_number, SIG_DFL);
  ::raise(signal_number);
  errno = saved_errno;
}

void on_resume(int) {
  const int saved_errno = errno;
  if (record.active) {
    enter_raw();
    notify(resume_event);
  }
  errno = saved_errno;
}

void on_stop(int signal_number) {
  const int saved_errno = errno;
  if (record.active) leave_terminal();
  // With the handler still in place, the raise below would come back here instead of stopping the
  // process.
  set_action(signal_number, SIG_DFL);
  sigset_t stop_only;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &stop_only, nullptr);
  ::raise(signal_number);
  // Woken by SIGCONT, or never stopped (an orphaned process group may not stop).
  set_action(signal_number, on_stop);
  // After a real stop the SIGCONT handler has done this already; doing it twice is harmless, as
  // take_events merges repeated events.
  on_resume(SIGCONT);
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  notify(resize_event);
  errno = saved_errno;
}

void (*handler_for(int signal_number))(int) {
  switch (signal_number) {
    case SIGTSTP: return on_stop;
    case SIGCONT: return on_resume;
    case SIGWINCH: return on_resize;
    // A write to a closed pipe then fails with EPIPE instead of ending the program.
    case SIGPIPE: return SIG_IGN;
    default: return on_fatal;
  }
}

bool is_fatal(int signal_number) {
  for (int fatal : fatal_signals) {
    if (fatal == signal_number) return true;
  }
  return false;
}

bool open_pipe() {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  for (int fd : fds) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  record.pipe_read = fds[0];
  record.pipe_write = fds[1];
  return true;
}

// exit() called with the device still open (its destructor never runs) must not leave the
// terminal raw either.
void restore_at_exit() {
  if (record.active) leave_terminal();
  record.active = 0;
}

// Every old action is saved, but replaced marks the ones uninstall has to put back.
void install_handlers() {
  for (std::size_t i = 0; i < handled_signals.size(); ++i) {
    const int signal_number = handled_signals[i];
    ::sigaction(signal_number, nullptr, &record.previous[i]);
    // A signal the caller chose to ignore (nohup) stays ignored.
    record.replaced[i] = !(is_fatal(signal_number) && record.previous[i].sa_handler == SIG_IGN);
    if (record.replaced[i]) set_action(signal_number, handler_for(signal_number));
  }
}

}  // namespace

bool install(const Terminal& terminal) {
  // An open pipe doubles as the mark of being installed, so a second install is refused until
  // uninstall.
  if (record.pipe_read >= 0 || terminal.leave.size() > record.leave.size()) return false;
  if (!open_pipe()) return false;
  record.terminal = terminal;
  // The handlers read this copy, so the caller's bytes need not outlive the call.
  std::memcpy(record.leave.data(), terminal.leave.data(), terminal.leave.size());
  record.leave_length = terminal.leave.size();
  record.terminal.leave = {};
  install_handlers();
  // Being static, this registers the hook once, however often install runs.
  static const bool exit_hook = std::atexit(restore_at_exit) == 0;
  (void)exit_hook;
  record.active = 1;
  return true;
}

void uninstall() {
  if (record.pipe_read < 0) return;
  // The pipe is closed last, when no handler of ours can write to it. The terminal's modes are not
  // restored here.
  record.active = 0;
  for (std::size_t i = 0; i < handled_signals.size(); ++i) {
    if (record.replaced[i]) ::sigaction(handled_signals[i], &record.previous[i], nullptr);
  }
  ::close(record.pipe_read);
  ::close(record.pipe_write);
  record.pipe_read = record.pipe_write = -1;
}

// Signals that arrive during a Hold stay pending until it ends. The old mask is put back whole, so
// holds can nest.
Hold::Hold() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal_number : handled_signals) sigaddset(&held, signal_number);
  ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

Hold::~Hold() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

int wake_fd() { return record.pipe_read; }

// Reads until the pipe is empty, so three resizes in a row come out as one resized flag.
Events take_events() {
  Events events;
  if (record.pipe_read < 0) return events;
  char buffer[64];
  ssize_t n;
  while ((n = ::read(record.pipe_read, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == resize_event) events.resized = true;
      if (buffer[i] == resume_event) events.resumed = true;
    }
  }
  return events;
}

}  // namespace console::signal_relay
