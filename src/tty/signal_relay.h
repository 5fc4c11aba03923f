#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

// Signals while the terminal is raw. Every signal whose default action ends the process
// (signal(7): SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM, the real-time signals ...) restores
// the terminal and then takes that default action, and so does exit(). The crash signals
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL) restore it too, on a stack of their own so that a stack
// overflow is caught as well, and the process still dies of the crash. SIGTSTP restores,
// stops, and on waking makes the terminal raw again; SIGCONT makes it raw again; SIGWINCH and
// wake-ups after a stop are passed to the device through a self-pipe, so that poll wakes up
// for them. SIGPIPE is ignored: a vanished terminal shows up as a write error instead.
//
// A signal that was ignored or handled when the relay came (SIGHUP under nohup, a profiler's
// SIGPROF) is left so; only a crash is taken from a handler too, which gets the fault once
// the terminal is back (a sanitizer still reports it). No handler runs inside another.
//
// Handlers can reach no object, so this keeps one process-wide record of the terminal,
// filled before the handlers go in and emptied after they are gone.
namespace tty::signal_relay {

struct Terminal {
  int termios_fd;  // where the modes are set (standard input)
  int output_fd;   // where the leave sequence is written; best non-blocking
  termios original;
  termios raw;
  std::string_view leave;  // written by the handlers; at most 255 bytes
  // Output on a terminal of its own: its modes are set and given back too; -1: none.
  int output_termios_fd = -1;
  termios output_original{};
  termios output_raw{};
};

// 0 when installed; EBUSY when the relay already serves a terminal, else the errno of making
// the pipe (EMFILE under a low descriptor limit).
int install(const Terminal& terminal);
// A new leave sequence, once the device knows more of the terminal; false when it is too long.
bool set_leave(std::string_view leave);
// Puts back the handling from before, signal by signal, where the relay's own is still in
// place: what someone installed meanwhile stays.
void uninstall();

// Holds the relay's signals back while it lives; they arrive when it ends, under whatever
// handling is in place then.
class Hold {
 public:
  Hold();
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  sigset_t previous_;
};

// Read end of the self-pipe, to poll on.
int wake_fd();

struct Events {
  bool resized = false;
  bool resumed = false;  // back from a stop: the screen must be set up and drawn again
};
// Events since the last call (drains the pipe).
Events take_events();

}  // namespace tty::signal_relay
