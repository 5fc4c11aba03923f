#pragma once

// A program run on a pseudo-terminal of its own, seen from the terminal's side: what it writes
// is read from the master, what a user types is written there. The pty tests and the
// benchmarks that measure the program from outside both run it so.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

using namespace std::chrono_literals;

// Waits in the pty tests are deadlines against a hang, not measurements.
inline constexpr std::chrono::milliseconds deadline = 10s;

enum class Hangup { default_action, ignored };
enum class Privileges { as_is, dropped };  // dropped: run as nobody, so modes bind even root
// Own group: the program runs in a foreground process group under a stand-in shell, so that a
// stop signal really stops it (a session leader's group is orphaned and is never stopped).
enum class Group { session_leader, own_group };
// The colours of cells nothing has painted: the emulator's own, or the PC's grey on black.
enum class PlainCells { emulator_default, pc_grey_on_black };
// The terminal's modes when the program starts: a shell's, or raw, so that not a byte the
// program writes is changed on the way (the benchmarks count them).
enum class StartModes { shell, raw };
// What the terminal answers to the program's queries: all that libvterm answers, only the
// device attributes (as tmux and GNU screen answer the colour query), or nothing at all.
enum class Answers { libvterm, device_attributes_only, none };

struct Launch {
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::string> removed_environment;  // taken out before `environment` is set
  std::vector<std::pair<std::string, std::string>> environment;
  std::filesystem::path dir;  // empty: where the tests run
  int rows = 25;
  int cols = 80;
  Hangup hangup = Hangup::default_action;
  Privileges privileges = Privileges::as_is;
  Group group = Group::session_leader;
  StartModes start_modes = StartModes::shell;
  PlainCells plain_cells = PlainCells::emulator_default;
  Answers answers = Answers::libvterm;
  std::string before;             // what the "shell" had on the screen before the program started
  std::size_t address_space = 0;  // the program's limit in bytes (RLIMIT_AS); 0: none
};

// The modes a shell leaves a terminal in: canonical, echoing, signals on, CR/NL mapped.
termios shell_modes();

// The exit code of a program that ended by itself; nothing if a signal ended it or none came.
std::optional<int> exit_code(const std::optional<int>& wait_status);
// The signal that ended it; 0 if it exited by itself or still runs.
int end_signal(const std::optional<int>& wait_status);

class PtyProcess {
 public:
  // Everything the program writes goes to `output` as it is read.
  using Sink = std::function<void(std::string_view)>;

  PtyProcess(const Launch& launch, Sink output);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  bool started() const { return program_ > 0 && slave_ >= 0; }
  // The program itself, also when a stand-in shell runs above it.
  pid_t pid() const { return program_; }
  // Taken just before the program was started.
  std::chrono::steady_clock::time_point start_time() const { return started_at_; }
  void signal(int number) const;

  // Writes every byte (until the deadline), reading the output meanwhile so that neither
  // side blocks.
  void write(std::string_view bytes);
  // Reads what arrives within `wait`; false when nothing did.
  bool read(std::chrono::milliseconds wait);
  // Reads output until the condition holds or the limit passes; false at the limit.
  bool read_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = deadline);
  // Reads output for a while (to see that something does not happen).
  void read_for(std::chrono::milliseconds time);
  // The wait status once the program has ended, its last output read; nothing if it still
  // runs at the limit.
  std::optional<int> wait_for_exit(std::chrono::milliseconds limit = deadline);
  void resize(int rows, int cols);
  // Closes the terminal's side, as a terminal window does when it is closed.
  void hang_up();

  // The wait status once the program has ended; nothing if it still runs.
  std::optional<int> poll_exit();
  // Stopped by a signal (state T), as the kernel reports it.
  bool stopped() const;
  // The terminal's modes as the program left them (read through our own slave descriptor).
  termios modes() const;

 private:
  Sink output_;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;  // what forkpty made: the program, or the stand-in shell above it
  pid_t program_ = -1;
  std::chrono::steady_clock::time_point started_at_{};
  std::optional<int> status_;
};

}  // namespace testing_support
