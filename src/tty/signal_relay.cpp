#include "tty/signal_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tty::signal_relay {
namespace {

enum class Role { ending, crash, stop, resume, resize, ignored };

// Every signal whose default action ends the process (signal(7)) but SIGKILL, which cannot be
// caught, and SIGPIPE, which is ignored instead. SIGABRT: an uncaught exception ends in
// abort(), and the shell should not be left raw. The real-time signals come on top.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};
constexpr int other_signals[] = {SIGTSTP, SIGCONT, SIGWINCH, SIGPIPE};

Role role_of(int signal_number) {
  switch (signal_number) {
    case SIGSEGV:
    case SIGBUS:
    case SIGFPE:
    case SIGILL: return Role::crash;
    case SIGTSTP: return Role::stop;
    case SIGCONT: return Role::resume;
    case SIGWINCH: return Role::resize;
    case SIGPIPE: return Role::ignored;
    default: return Role::ending;
  }
}

template <typename Visit>
void for_each_relayed(Visit visit) {
  for (const int signal_number : ending_signals) visit(signal_number);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    visit(signal_number);
  }
  for (const int signal_number : other_signals) visit(signal_number);
}

sigset_t relayed_set() {
  sigset_t set;
  sigemptyset(&set);
  for_each_relayed([&](int signal_number) { sigaddset(&set, signal_number); });
  return set;
}

constexpr char resize_event = 'w';
constexpr char resume_event = 'c';
// A handler gives up writing to a terminal that takes nothing for this long: the modes
// matter more than the leave sequence.
constexpr int handler_stall_ms = 1000;
// Enough for the handlers on any machine (MINSIGSTKSZ is a few kilobytes at most).
constexpr std::size_t alternate_stack_size = 64 * 1024;

// The one record the handlers read. Written only while the handlers are out.
struct Record {
  Terminal terminal{};
  std::array<char, 256> leave{};
  std::size_t leave_length = 0;
  int pipe_read = -1;
  int pipe_write = -1;
  sigset_t relayed{};
  std::array<struct sigaction, NSIG> previous{};
  std::array<bool, NSIG> replaced{};
  alignas(16) std::array<char, alternate_stack_size> alternate_stack{};
  bool own_stack = false;
  volatile sig_atomic_t active = 0;
};
Record record;

// On a terminal that takes nothing, what it never took is dropped and the rest tried once more.
void write_all(int fd, const char* data, std::size_t length) {
  bool flushed = false;
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n > 0) {
      data += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n >= 0 || errno != EAGAIN) return;
    pollfd out{fd, POLLOUT, 0};
    if (::poll(&out, 1, handler_stall_ms) > 0) continue;
    if (flushed) return;
    ::tcflush(fd, TCOFLUSH);
    flushed = true;
  }
}

void notify(char event) {
  if (record.pipe_write >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(record.pipe_write, &event, 1);
  }
}

// Async-signal-safe: write, poll and tcsetattr only.
void leave_terminal() {
  write_all(record.terminal.output_fd, record.leave.data(), record.leave_length);
  ::tcsetattr(record.terminal.termios_fd, TCSANOW, &record.terminal.original);
  if (record.terminal.output_termios_fd >= 0) {
    ::tcsetattr(record.terminal.output_termios_fd, TCSANOW, &record.terminal.output_original);
  }
}

void enter_raw() {
  ::tcsetattr(record.terminal.termios_fd, TCSANOW, &record.terminal.raw);
  if (record.terminal.output_termios_fd >= 0) {
    ::tcsetattr(record.terminal.output_termios_fd, TCSANOW, &record.terminal.output_raw);
  }
}

void set_default(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
}

void on_fatal(int signal_number) {
  const int saved_errno = errno;
  if (record.active) leave_terminal();
  record.active = 0;
  // The default action takes over once this handler returns and the signal is unblocked.
  set_default(signal_number);
  ::raise(signal_number);
  errno = saved_errno;
}

// A fault of the program's own happens again once this returns, now under the handling from
// before: the default core dump, or a sanitizer's report. A crash signal sent by someone
// (kill) is not made again by returning, so it is raised under the default action.
void on_crash(int signal_number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  if (record.active) leave_terminal();
  record.active = 0;
  const bool sent = info == nullptr || info->si_code <= 0;
  if (sent) {
    set_default(signal_number);
    ::raise(signal_number);
  } else {
    ::sigaction(signal_number, &record.previous[signal_number], nullptr);
  }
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

void install_action(int signal_number);

// Every relayed signal is held while this runs (the action's mask), so the terminal changes
// hands in order: the shell's modes back, then the stop let through alone; once woken, the
// handler back before raw mode. A stop that lands right after waking finds the terminal as
// the shell left it; one that lands later waits for this handler to end and takes the
// terminal back properly.
void on_stop(int signal_number) {
  const int saved_errno = errno;
  if (record.active) leave_terminal();
  set_default(signal_number);
  ::raise(signal_number);
  sigset_t stop_only;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, signal_number);
  // Stops here, until SIGCONT (an orphaned process group is not stopped at all).
  ::sigprocmask(SIG_UNBLOCK, &stop_only, nullptr);
  ::sigprocmask(SIG_BLOCK, &stop_only, nullptr);
  install_action(signal_number);
  on_resume(SIGCONT);
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  notify(resize_event);
  errno = saved_errno;
}

struct sigaction action_for(int signal_number) {
  struct sigaction action {};
  action.sa_mask = record.relayed;
  switch (role_of(signal_number)) {
    case Role::ending: action.sa_handler = on_fatal; break;
    case Role::crash:
      action.sa_sigaction = on_crash;
      action.sa_flags = SA_SIGINFO | SA_ONSTACK;
      break;
    case Role::stop: action.sa_handler = on_stop; break;
    case Role::resume:
      action.sa_handler = on_resume;
      action.sa_flags = SA_RESTART;
      break;
    case Role::resize:
      action.sa_handler = on_resize;
      action.sa_flags = SA_RESTART;
      break;
    case Role::ignored: action.sa_handler = SIG_IGN; break;
  }
  return action;
}

void install_action(int signal_number) {
  const struct sigaction action = action_for(signal_number);
  ::sigaction(signal_number, &action, nullptr);
}

bool same_handling(const struct sigaction& a, const struct sigaction& b) {
  if ((a.sa_flags & SA_SIGINFO) != (b.sa_flags & SA_SIGINFO)) return false;
  return a.sa_flags & SA_SIGINFO ? a.sa_sigaction == b.sa_sigaction : a.sa_handler == b.sa_handler;
}

bool is_default(const struct sigaction& a) {
  return !(a.sa_flags & SA_SIGINFO) && a.sa_handler == SIG_DFL;
}

bool is_ignored(const struct sigaction& a) {
  return !(a.sa_flags & SA_SIGINFO) && a.sa_handler == SIG_IGN;
}

bool takes_over(int signal_number, const struct sigaction& found) {
  switch (role_of(signal_number)) {
    case Role::ending: return is_default(found);
    case Role::crash: return !is_ignored(found);
    default: return true;
  }
}

void install_handlers() {
  record.relayed = relayed_set();
  for_each_relayed([](int signal_number) {
    ::sigaction(signal_number, nullptr, &record.previous[signal_number]);
    record.replaced[signal_number] = takes_over(signal_number, record.previous[signal_number]);
    if (record.replaced[signal_number]) install_action(signal_number);
  });
}

void remove_handlers() {
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (!record.replaced[signal_number]) continue;
    record.replaced[signal_number] = false;
    struct sigaction found {};
    ::sigaction(signal_number, nullptr, &found);
    if (same_handling(found, action_for(signal_number))) {
      ::sigaction(signal_number, &record.previous[signal_number], nullptr);
    }
  }
}

// A stack overflow leaves no stack to run the crash handler on. One that is there already
// (a sanitizer's) serves as well.
void use_alternate_stack() {
  stack_t found{};
  if (::sigaltstack(nullptr, &found) == 0 && !(found.ss_flags & SS_DISABLE)) return;
  stack_t ours{};
  ours.ss_sp = record.alternate_stack.data();
  ours.ss_size = record.alternate_stack.size();
  record.own_stack = ::sigaltstack(&ours, nullptr) == 0;
}

void drop_alternate_stack() {
  if (!record.own_stack) return;
  record.own_stack = false;
  stack_t found{};
  if (::sigaltstack(nullptr, &found) != 0 || found.ss_sp != record.alternate_stack.data()) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  ::sigaltstack(&off, nullptr);
}

bool open_pipe() {
  int fds[2];
  if (::pipe(fds) != 0) return false;  // errno says why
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

}  // namespace

int install(const Terminal& terminal) {
  if (record.pipe_read >= 0) return EBUSY;
  if (terminal.leave.size() > record.leave.size()) return E2BIG;
  if (!open_pipe()) return errno;
  record.terminal = terminal;
  std::memcpy(record.leave.data(), terminal.leave.data(), terminal.leave.size());
  record.leave_length = terminal.leave.size();
  record.terminal.leave = {};
  use_alternate_stack();
  install_handlers();
  static const bool exit_hook = std::atexit(restore_at_exit) == 0;
  (void)exit_hook;
  record.active = 1;
  return 0;
}

bool set_leave(std::string_view leave) {
  if (leave.size() > record.leave.size()) return false;
  const Hold hold;
  std::memcpy(record.leave.data(), leave.data(), leave.size());
  record.leave_length = leave.size();
  return true;
}

void uninstall() {
  if (record.pipe_read < 0) return;
  record.active = 0;
  remove_handlers();
  drop_alternate_stack();
  ::close(record.pipe_read);
  ::close(record.pipe_write);
  record.pipe_read = record.pipe_write = -1;
}

Hold::Hold() {
  const sigset_t held = relayed_set();
  ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

Hold::~Hold() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

int wake_fd() { return record.pipe_read; }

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

}  // namespace tty::signal_relay
