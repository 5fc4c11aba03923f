// The terminal device opened in the test's own process on a pseudo-terminal pair: it works on
// the descriptors it is given, never on the test's standard input and output.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/speaker.h"
#include "tty/terminal_device.h"
#include "support/pty_process.h"
#include "support/vterm_screen.h"
#include "vt/cell_checks.h"

namespace {

using tty::TerminalDevice;
using namespace std::chrono_literals;

// Both ends of a fresh 80 x 25 pseudo-terminal in the modes a shell leaves.
struct PtyPair {
  int master = -1;
  int slave = -1;
  PtyPair() {
    termios modes = testing_support::shell_modes();
    winsize size{25, 80, 0, 0};
    if (::openpty(&master, &slave, nullptr, &modes, &size) != 0) master = slave = -1;
  }
  ~PtyPair() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
  }
};

// What the terminal sends once the program has asked its colour query: each chunk after its
// pause.
struct Chunk {
  std::chrono::milliseconds pause;
  std::string bytes;
};

// Everything written to the slave side, read from the master as it comes, so that the device
// never blocks on a full pty buffer; with a script, the terminal's side of the colour query.
class MasterReader {
 public:
  explicit MasterReader(int master, std::vector<Chunk> script = {})
      : master_(master), script_(std::move(script)), thread_([this] { run(); }) {}
  ~MasterReader() { stop(); }

  // What arrived until now.
  std::string bytes() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run() {
    while (!done_) {
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, 10) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      bool asked = false;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        bytes_.append(buffer, static_cast<std::size_t>(n));
        asked = bytes_.find("\x1b[c") != std::string::npos;
      }
      if (asked && !script_.empty()) answer();
    }
  }

  // Reading goes on between the chunks, as the program draws meanwhile.
  void answer() {
    for (const Chunk& chunk : script_) {
      const auto due = std::chrono::steady_clock::now() + chunk.pause;
      while (std::chrono::steady_clock::now() < due) take_output(1);
      [[maybe_unused]] const ssize_t n = ::write(master_, chunk.bytes.data(), chunk.bytes.size());
    }
    script_.clear();
  }

  void take_output(int wait_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, wait_ms) <= 0) return;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    bytes_.append(buffer, static_cast<std::size_t>(n));
  }

  int master_;
  std::vector<Chunk> script_;
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::string bytes_;
  std::thread thread_;
};

TEST(TerminalDeviceInProcess, RefusesADescriptorThatIsNoTerminalAndNamesIt) {
  PtyPair pty;
  Pipe pipe;
  ASSERT_GE(pty.slave, 0);
  ASSERT_GE(pipe.read_end, 0);
  struct Case {
    int in_fd;
    int out_fd;
    int named;
  };
  for (const Case& c : {Case{pipe.read_end, pty.slave, pipe.read_end},
                        Case{pty.slave, pipe.write_end, pipe.write_end}}) {
    std::string error;
    EXPECT_EQ(TerminalDevice::open(c.in_fd, c.out_fd, nullptr, error), nullptr);
    EXPECT_EQ(error, "descriptor " + std::to_string(c.named) + " is not a terminal");
  }
  termios modes{};
  ASSERT_EQ(::tcgetattr(pty.slave, &modes), 0);
  EXPECT_NE(modes.c_lflag & ICANON, 0u) << "a refused open leaves the terminal as it was";
}

TEST(TerminalDeviceInProcess, DrawsAndReadsKeysOnTheGivenTerminalAndGivesItBack) {
  PtyPair pty;
  ASSERT_GE(pty.master, 0);
  MasterReader reader(pty.master);
  std::string error;
  auto device = TerminalDevice::open(pty.slave, pty.slave, nullptr, error);
  ASSERT_NE(device, nullptr) << error;
  termios raw{};
  ASSERT_EQ(::tcgetattr(pty.slave, &raw), 0);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);

  {
    console::Console console(*device);
    console.open_window(1, {0x1E, 0x1F}, "", {0, 0, 25, 80});
    console.put_text("drawn in process");
    const std::string up = "\x1b[A";
    ASSERT_EQ(::write(pty.master, up.data(), up.size()), static_cast<ssize_t>(up.size()));
    EXPECT_EQ(console.wait_key(), 0);
    EXPECT_EQ(console.wait_key(), 72);
  }
  // The frame went out before the key was read; it may still be on its way to the reader.
  const auto give_up = std::chrono::steady_clock::now() + testing_support::deadline;
  std::string drawn;
  while (drawn != "drawn in process" && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    testing_support::VtermScreen screen(25, 80);
    screen.feed(reader.bytes());
    drawn = screen.text(1, 1, 16);
  }
  EXPECT_EQ(drawn, "drawn in process");
  device->restore();
  reader.stop();
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
  const termios before = testing_support::shell_modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// The device reads TERM, COLORTERM and the locale from the environment, as every terminal
// program does; set for one test and put back after it.
class Environment {
 public:
  Environment(std::vector<std::pair<std::string, std::optional<std::string>>> values) {
    for (auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      set(name, value);
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) set(name, value);
  }

 private:
  static void set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The screen as a terminal shows it after these bytes.
std::unique_ptr<testing_support::VtermScreen> screen_after(const std::string& bytes) {
  auto screen = std::make_unique<testing_support::VtermScreen>(25, 80);
  screen->feed(bytes);
  return screen;
}

// Answers as xterm 379 gave them to the query, and as tmux 3.3a and GNU screen 4.9 did.
const std::string xterm_status = "\x1bP1$r0;38:2::10:20:30m\x1b\\";
const std::string xterm_attributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string multiplexer_attributes = "\x1b[?1;2c";

// Cut into pieces a millisecond apart, well within the wait.
std::vector<Chunk> in_pieces(const std::string& bytes, std::size_t size) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 0; at < bytes.size(); at += size) {
    chunks.push_back({1ms, bytes.substr(at, size)});
  }
  return chunks;
}

// The bytes up to the end of the first frame, which open() draws.
std::string first_frame(MasterReader& reader) {
  const auto give_up = std::chrono::steady_clock::now() + testing_support::deadline;
  for (;;) {
    const std::string bytes = reader.bytes();
    const std::size_t end = bytes.find("\x1b[?2026l");
    if (end != std::string::npos || std::chrono::steady_clock::now() > give_up) {
      return bytes.substr(0, end);
    }
    std::this_thread::sleep_for(1ms);
  }
}

struct QueryCase {
  const char* name;
  std::vector<Chunk> script;
  std::vector<int> keys;
  vt::ColorMode first_frame, last_frame;
};

// A stock xterm: TERM=xterm and no COLORTERM, so the device asks. However the answers come,
// none of them is read as a key, the keys typed meanwhile come in the order typed, and an
// answer that shows 24-bit colour gives it, also when it comes after the wait was given up.
TEST(TerminalDeviceInProcess, ColourQueryAnswersNeverBecomeKeys) {
  using vt::ColorMode;
  const std::vector<QueryCase> cases = {
      {"keys before, between and after the answers",
       {{0ms, "a" + xterm_status + "b" + xterm_attributes + "c"}},
       {'a', 'b', 'c'}, ColorMode::truecolor, ColorMode::truecolor},
      {"answers in pieces", in_pieces("x" + xterm_status + xterm_attributes + "y", 5),
       {'x', 'y'}, ColorMode::truecolor, ColorMode::truecolor},
      {"a multiplexer answers the device attributes only",
       {{0ms, "m" + multiplexer_attributes + "n"}}, {'m', 'n'}, ColorMode::ansi16,
       ColorMode::ansi16},
      {"answers after the wait was given up",
       {{0ms, "k"}, {300ms, xterm_status + "l" + xterm_attributes + "\x1b[A"}},
       {'k', 'l', 0, 72}, ColorMode::ansi16, ColorMode::truecolor},
      {"the Esc wait passes inside an answer",
       {{0ms, "\x1bP1$r0;38:2"}, {250ms, "::10:20:30m\x1b\\" + xterm_attributes + "z"}},
       {'z'}, ColorMode::ansi16, ColorMode::truecolor},
      {"Esc typed while the terminal answers",
       {{0ms, "\x1b"}, {10ms, xterm_status + xterm_attributes}},
       {27}, ColorMode::truecolor, ColorMode::truecolor},
      {"a terminal that answers nothing", {{200ms, "q"}}, {'q'}, ColorMode::ansi16,
       ColorMode::ansi16},
  };
  const Environment xterm({{"TERM", "xterm"}, {"COLORTERM", std::nullopt}, {"LC_ALL", "C.UTF-8"}});
  for (const QueryCase& c : cases) {
    PtyPair pty;
    ASSERT_GE(pty.master, 0);
    MasterReader reader(pty.master, c.script);
    std::string error;
    auto device = TerminalDevice::open(pty.slave, pty.slave, nullptr, error);
    ASSERT_NE(device, nullptr) << error;
    const std::string at_open = first_frame(reader);
    {
      console::Console console(*device);
      console.open_window(1, {0x1E, 0x1F}, "", {0, 0, 25, 80});
      std::vector<int> keys;
      for (std::size_t i = 0; i < c.keys.size(); ++i) keys.push_back(console.wait_key());
      EXPECT_EQ(keys, c.keys) << c.name;
      EXPECT_FALSE(device->key_waiting()) << c.name << ": more keys than typed";
      console.present();
    }
    // The first frame, drawn when open() returns: a blank screen, grey on black.
    const auto first = screen_after(at_open);
    EXPECT_EQ(terminal_testing::colour_error(*first, first->cell(0, 0), 0x07, c.first_frame,
                                             terminal_testing::Seen::as_blank),
              "")
        << c.name << ": the first frame";
    // The last frame may still be on its way to the reader.
    const auto give_up = std::chrono::steady_clock::now() + testing_support::deadline;
    std::string wrong = "nothing read";
    while (!wrong.empty() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(10ms);
      const auto last = screen_after(reader.bytes());
      wrong = terminal_testing::colour_error(*last, last->cell(0, 0), 0x1F, c.last_frame);
    }
    EXPECT_EQ(wrong, "") << c.name << ": the last frame";
    device->restore();
  }
}

// --- crashes ---------------------------------------------------------------------------------

// Faults of the program's own making. The sanitizers would report them first; here the
// faults themselves are wanted.
#define KAVRIN_REAL_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))

KAVRIN_REAL_FAULT void write_through_null() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

KAVRIN_REAL_FAULT void divide_by_zero() {
  volatile int zero = 0;
  volatile int one = 1;
  volatile int quotient = one / zero;
  (void)quotient;
}

KAVRIN_REAL_FAULT void illegal_instruction() { __builtin_trap(); }

// A page of a mapping past the end of its (empty) file.
KAVRIN_REAL_FAULT void read_past_a_mapped_file() {
  char name[] = "/tmp/kavrin-bus-XXXXXX";
  const int fd = ::mkstemp(name);
  ::unlink(name);
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  if (page == MAP_FAILED) return;
  volatile char byte = *static_cast<volatile char*>(page);
  (void)byte;
}

KAVRIN_REAL_FAULT int recurse(int depth, int limit) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return depth >= limit ? 0 : recurse(depth + 1, limit) + frame[0];
}

KAVRIN_REAL_FAULT void overflow_the_stack() {
  volatile int limit = 1 << 30;
  recurse(0, limit);
}

struct CrashCase {
  const char* name;
  void (*crash)();
  int signal_number;
};

// A crash with the terminal raw gives the terminal back, and the process still dies of the
// crash (as it would without the device: the fault happens again under the old handling).
// Stack overflow: the handler needs a stack of its own to run at all.
TEST(TerminalDeviceInProcess, CrashesGiveTheTerminalBackAndStillKill) {
  const CrashCase cases[] = {
    {"write through a null pointer", write_through_null, SIGSEGV},
    {"stack overflow", overflow_the_stack, SIGSEGV},
    {"division by zero", divide_by_zero, SIGFPE},
    {"read past a mapped file", read_past_a_mapped_file, SIGBUS},
#if defined(__x86_64__) || defined(__i386__)
    {"illegal instruction", illegal_instruction, SIGILL},
#endif
  };
  for (const CrashCase& c : cases) {
    PtyPair pty;
    ASSERT_GE(pty.master, 0);
    const pid_t child = ::fork();
    if (child == 0) {
      // As the game starts: default handling, which a sanitizer's handler would replace.
      for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::signal(s, SIG_DFL);
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      std::string error;
      auto device = TerminalDevice::open(pty.slave, pty.slave, nullptr, error);
      if (!device) ::_exit(100);
      c.crash();
      ::_exit(101);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number)
        << c.name << ": status " << status;
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, testing_support::shell_modes().c_lflag) << c.name;
  }
}

// --- handing the signals back ----------------------------------------------------------------

void someone_elses_handler(int) {}

// What was installed after the device opened belongs to someone else: restoring the terminal
// leaves it in place, and puts the old handling back only where the device's own still is.
TEST(TerminalDeviceInProcess, RestoreLeavesAHandlerInstalledAfterTheDevicesInPlace) {
  PtyPair pty;
  ASSERT_GE(pty.master, 0);
  MasterReader reader(pty.master);
  std::string error;
  auto device = TerminalDevice::open(pty.slave, pty.slave, nullptr, error);
  ASSERT_NE(device, nullptr) << error;
  struct sigaction theirs {};
  theirs.sa_handler = someone_elses_handler;
  sigemptyset(&theirs.sa_mask);
  ::sigaction(SIGTERM, &theirs, nullptr);
  device->restore();

  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, someone_elses_handler) << "replaced by the handling from before";
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL) << "the device's own handler was left behind";
  ::signal(SIGTERM, SIG_DFL);
}

}  // namespace
