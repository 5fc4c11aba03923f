// The terminal device opened in the test's own process on a pseudo-terminal pair: it works on
// the descriptors it is given, never on the test's standard input and output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/speaker.h"
#include "support/pty_process.h"
#include "support/shown_bytes.h"
#include "support/vterm_screen.h"
#include "tty/terminal_device.h"
#include "vt/cell_checks.h"
#include "vt/color_query.h"
#include "vt/renderer.h"

namespace {

using tty::TerminalDevice;
using namespace std::chrono_literals;

// Both ends of a fresh pseudo-terminal, 80 x 25 unless said, in the modes a shell leaves.
struct PtyPair {
  int master = -1;
  int slave = -1;
  explicit PtyPair(unsigned short rows = 25, unsigned short cols = 80) {
    termios modes = testing_support::shell_modes();
    winsize size{rows, cols, 0, 0};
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

// The terminal's doings beyond answering: shown all that was written to it so far, each time
// more came.
using Responder = std::function<void(const std::string& written)>;

// Everything written to the slave side, read from the master as it comes, so that the device
// never blocks on a full pty buffer; with a script, the terminal's side of the colour query.
class MasterReader {
 public:
  explicit MasterReader(int master, std::vector<Chunk> script = {}, Responder responder = {})
      : master_(master),
        script_(std::move(script)),
        responder_(std::move(responder)),
        thread_([this] { run(); }) {}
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
      append(buffer, static_cast<std::size_t>(n));
      if (bytes().find("\x1b[c") != std::string::npos && !script_.empty()) answer();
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
    append(buffer, static_cast<std::size_t>(n));
  }

  void append(const char* data, std::size_t size) {
    std::string written;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      bytes_.append(data, size);
      written = bytes_;
    }
    if (responder_) responder_(written);
  }

  int master_;
  std::vector<Chunk> script_;
  Responder responder_;
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::string bytes_;
  std::thread thread_;
};

// The device on the pair's terminal side, with no speaker; why it would not open is reported
// as a failure of the test.
std::unique_ptr<TerminalDevice> open_device(const PtyPair& pty) {
  std::string error;
  auto device = TerminalDevice::open(pty.slave, pty.slave, nullptr, error);
  EXPECT_NE(device, nullptr) << error;
  return device;
}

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
  auto device = open_device(pty);
  ASSERT_NE(device, nullptr);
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
       {'a', 'b', 'c'},
       ColorMode::truecolor,
       ColorMode::truecolor},
      {"answers in pieces",
       in_pieces("x" + xterm_status + xterm_attributes + "y", 5),
       {'x', 'y'},
       ColorMode::truecolor,
       ColorMode::truecolor},
      {"a multiplexer answers the device attributes only",
       {{0ms, "m" + multiplexer_attributes + "n"}},
       {'m', 'n'},
       ColorMode::ansi16,
       ColorMode::ansi16},
      {"answers after the wait was given up",
       {{0ms, "k"}, {300ms, xterm_status + "l" + xterm_attributes + "\x1b[A"}},
       {'k', 'l', 0, 72},
       ColorMode::ansi16,
       ColorMode::truecolor},
      {"the Esc wait passes inside an answer",
       {{0ms, "\x1bP1$r0;38:2"}, {250ms, "::10:20:30m\x1b\\" + xterm_attributes + "z"}},
       {'z'},
       ColorMode::ansi16,
       ColorMode::truecolor},
      {"Esc typed while the terminal answers",
       {{0ms, "\x1b"}, {10ms, xterm_status + xterm_attributes}},
       {27},
       ColorMode::truecolor,
       ColorMode::truecolor},
      {"a terminal that answers nothing",
       {{200ms, "q"}},
       {'q'},
       ColorMode::ansi16,
       ColorMode::ansi16},
      // A multiplexer that answers the device attributes itself and passes DECRQSS on: the
      // colour answer comes after them, and the m at its end is no key.
      {"the colour answer after the device attributes",
       {{0ms, "a" + xterm_attributes + "b" + xterm_status + "m"}},
       {'a', 'b', 'm'},
       ColorMode::truecolor,
       ColorMode::truecolor},
      {"the colour answer after the device attributes, in pieces",
       in_pieces(xterm_attributes + xterm_status + "m", 3),
       {'m'},
       ColorMode::ansi16,
       ColorMode::truecolor},
      {"the colour answer a second after the device attributes",
       {{0ms, xterm_attributes}, {1000ms, "\x1bP1$r0;38:2::10:20:30m"}, {5ms, "\x1b\\m"}},
       {'m'},
       ColorMode::ansi16,
       ColorMode::truecolor},
  };
  const Environment xterm({{"TERM", "xterm"}, {"COLORTERM", std::nullopt}, {"LC_ALL", "C.UTF-8"}});
  for (const QueryCase& c : cases) {
    PtyPair pty;
    ASSERT_GE(pty.master, 0);
    MasterReader reader(pty.master, c.script);
    auto device = open_device(pty);
    ASSERT_NE(device, nullptr);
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

// The device asks only when the environment leaves the colour depth open: an answer ends the
// wait for it at once, and start-up does not take the whole limit. A device that waits the
// limit out takes at least that long every time; the fastest of three starts shows which.
TEST(TerminalDeviceInProcess, AnAnswerEndsTheStartUpWait) {
  const Environment xterm({{"TERM", "xterm"}, {"COLORTERM", std::nullopt}, {"LC_ALL", "C.UTF-8"}});
  auto fastest = std::chrono::steady_clock::duration::max();
  for (int start = 0; start < 3; ++start) {
    PtyPair pty;
    ASSERT_GE(pty.master, 0);
    MasterReader reader(pty.master, {{0ms, xterm_status + xterm_attributes}});
    std::string error;
    const auto before = std::chrono::steady_clock::now();
    auto device = TerminalDevice::open(pty.slave, pty.slave, nullptr, error);
    fastest = std::min(fastest, std::chrono::steady_clock::now() - before);
    ASSERT_NE(device, nullptr) << error;
    device->restore();
  }
  EXPECT_LT(fastest, vt::color_query_limit);
}

// The pty's foreground group is not this process's: the signal of a resize is sent here.
void resize(int master, unsigned short rows, unsigned short cols) {
  const winsize size{rows, cols, 0, 0};
  ::ioctl(master, TIOCSWINSZ, &size);
  ::raise(SIGWINCH);
}

bool wait_for(const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + testing_support::deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A key typed while the whole screen showed was typed at that screen: the terminal shrinking
// before it is read does not drop it; it waits until the screen fits again.
TEST(TerminalDeviceInProcess, KeyTypedBeforeTheTerminalShrankIsKept) {
  const Environment xterm({{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}});
  PtyPair pty;
  ASSERT_GE(pty.master, 0);
  MasterReader reader(pty.master);
  auto device = open_device(pty);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(::write(pty.master, "a", 1), 1);
  pollfd typed{pty.slave, POLLIN, 0};
  ASSERT_EQ(::poll(&typed, 1, 10'000), 1) << "the key never reached the terminal's input";
  resize(pty.master, 20, 60);
  ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);  // never stuck typing
  // Once the notice shows, the terminal grows again, and other keys come until one is read.
  std::atomic<bool> read{false};
  std::thread terminal([&] {
    wait_for([&] { return reader.bytes().find(vt::size_notice_text) != std::string::npos; });
    resize(pty.master, 25, 80);
    wait_for([&] { return read || ::write(pty.master, "z", 1) < 0; });
  });
  const console::KeyEvent first = device->read_key();
  read = true;
  terminal.join();
  EXPECT_EQ(first, console::KeyEvent::character('a'))
      << "the key typed before the terminal shrank was dropped";
  device->restore();
}

// A speaker that never wants to rest, counting how often the device asks it.
class CountingSpeaker final : public console::Speaker {
 public:
  explicit CountingSpeaker(std::atomic<int>& asked) : asked_(asked) {}
  void play_tone(std::uint16_t, int) override {}
  std::optional<console::Clock::time_point> rest_due() const override {
    ++asked_;
    return std::nullopt;
  }

 private:
  std::atomic<int>& asked_;
};

// Waiting for a key with nothing pending blocks until the key comes: it does not wake every
// Esc wait to look again (each wake asks the speaker whether it wants to rest).
TEST(TerminalDeviceInProcess, IdleWaitForAKeyBlocksUntilTheKey) {
  const Environment xterm({{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}});
  PtyPair pty;
  ASSERT_GE(pty.master, 0);
  MasterReader reader(pty.master);
  std::atomic<int> asked{0};
  std::string error;
  auto device =
      TerminalDevice::open(pty.slave, pty.slave, std::make_unique<CountingSpeaker>(asked), error);
  ASSERT_NE(device, nullptr) << error;
  std::thread typist([&] {
    std::this_thread::sleep_for(300ms);  // a dozen Esc waits
    [[maybe_unused]] const ssize_t n = ::write(pty.master, "k", 1);
  });
  const int before = asked.load();
  EXPECT_EQ(device->read_key(), console::KeyEvent::character('k'));
  typist.join();
  EXPECT_LE(asked.load() - before, 4) << "the wait woke up while nothing was pending";
  device->restore();
}

// Everything the device wrote, once it has given the terminal back.
std::string written_until_restored(MasterReader& reader) {
  const auto give_up = std::chrono::steady_clock::now() + testing_support::deadline;
  while (reader.bytes().find("\x1b[?1049l") == std::string::npos &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(1ms);
  }
  reader.stop();
  return reader.bytes();
}

struct IdentityCase {
  const char* terminal;
  const char* term;
  const char* colorterm;
  std::string answers;  // as it gave them to the start-up questions
  vt::ColorMode mode;
};

// Terminals that draw 24-bit colour exactly without saying so, known by their answers (as
// recorded under Xvfb); mlterm and terminology draw it on their palettes; GNU screen, tmux
// and Eterm never get it.
TEST(TerminalDeviceInProcess, WhoTheTerminalIsSettlesTheColours) {
  using vt::ColorMode;
  const std::vector<IdentityCase> cases = {
      {"PuTTY 0.78", "xterm", nullptr, "\x1b[?6c\x1b[>0;136;0c\x1b[?6c", ColorMode::truecolor},
      {"st 0.9", "st-256color", nullptr, "\x1b[?6c", ColorMode::truecolor},
      {"rxvt-unicode 9.30", "rxvt-unicode-256color", "rxvt-xpm",
       "\x1b[?2026;0$y\x1b[>85;95;0c\x1b[?1;2c", ColorMode::truecolor},
      {"zutty 0.14", "xterm-256color", nullptr, "\x1bP0$r\x1b\\\x1b[>64;0;0c\x1b[?64;1;9;15;21;22c",
       ColorMode::truecolor},
      {"VTE 0.70 over ssh", "xterm-256color", nullptr,
       "\x1b[?2026;4$y\x1bP0$r\x1b\\\x1b[>65;7006;1c\x1b[?65;1;9c", ColorMode::truecolor},
      {"alacritty 0.11 over ssh", "alacritty", nullptr, "\x1b[>0;1700;1c\x1b[?6c",
       ColorMode::truecolor},
      {"konsole 22.12 over ssh", "xterm-256color", nullptr,
       "\x1b[>1;115;0c\x1bP>|Konsole 22.12.3\x1b\\\x1b[?62;1;4c", ColorMode::truecolor},
      {"mlterm 3.9", "mlterm", nullptr,
       "\x1b[?2026;0$y\x1bP1$r0m\x1b\\\x1b[>24;279;0c\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
       ColorMode::palette256},
      {"terminology 1.13", "xterm-256color", nullptr,
       "\x1b[>61;337;0c\x1bP>|terminology 1.13.0\x1b\\\x1b[?64;1;9;15;18;21;22c",
       ColorMode::palette256},
      {"Eterm 0.9.6", "Eterm", "Eterm", "", ColorMode::ansi16},
      {"GNU screen 4.9", "screen", nullptr, "\x1b[>83;40900;0c\x1b[?1;2c", ColorMode::ansi16},
      {"tmux 3.3a", "tmux-256color", nullptr, "\x1b[>84;0;0c\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c",
       ColorMode::palette256},
      {"qterminal 1.2 (not known)", "xterm-256color", nullptr, "\x1b[>0;115;0c\x1b[?1;2c",
       ColorMode::palette256},
      {"a VT102 answer without TERM=st", "xterm", nullptr, "\x1b[?6c", ColorMode::ansi16},
  };
  for (const IdentityCase& c : cases) {
    const Environment terminal(
        {{"TERM", c.term},
         {"COLORTERM", c.colorterm ? std::optional<std::string>(c.colorterm) : std::nullopt},
         {"LC_ALL", "C.UTF-8"}});
    PtyPair pty;
    ASSERT_GE(pty.master, 0);
    MasterReader reader(pty.master, {{0ms, c.answers + "k"}});
    auto device = open_device(pty);
    ASSERT_NE(device, nullptr);
    {
      console::Console console(*device);
      console.open_window(1, {0x1E, 0x1F}, "", {0, 0, 25, 80});
      EXPECT_EQ(console.wait_key(), 'k') << c.terminal << ": an answer leaked";
      console.present();
    }
    const auto give_up = std::chrono::steady_clock::now() + testing_support::deadline;
    std::string wrong = "nothing read";
    while (!wrong.empty() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(10ms);
      const auto last = screen_after(reader.bytes());
      wrong = terminal_testing::colour_error(*last, last->cell(0, 0), 0x1F, c.mode);
    }
    EXPECT_EQ(wrong, "") << c.terminal;
    device->restore();
  }
}

// Frames go in synchronized updates unless the terminal says it has none (xterm: not
// recognised, VTE: permanently reset); where it says nothing, they stay.
TEST(TerminalDeviceInProcess, SyncUpdatesOnlyWhereTheTerminalKeepsThem) {
  struct Case {
    const char* answer;
    bool brackets;
  };
  const Case cases[] = {
      {"\x1b[?2026;0$y", false},
      {"\x1b[?2026;4$y", false},
      {"\x1b[?2026;2$y", true},
      {"\x1b[?2026;1$y", true},
      {"", true},
  };
  const Environment kitty({{"TERM", "xterm-kitty"}, {"COLORTERM", "truecolor"}});
  for (const Case& c : cases) {
    PtyPair pty;
    ASSERT_GE(pty.master, 0);
    MasterReader reader(pty.master, {{0ms, std::string(c.answer) + xterm_attributes + "k"}});
    auto device = open_device(pty);
    ASSERT_NE(device, nullptr);
    {
      console::Console console(*device);
      console.open_window(1, {0x1E, 0x1F}, "", {0, 0, 25, 80});
      EXPECT_EQ(console.wait_key(), 'k');
      console.put_text("drawn");
      console.present();
    }
    device->restore();
    const std::string bytes = written_until_restored(reader);
    EXPECT_NE(bytes.find("drawn"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[?2026h") != std::string::npos, c.brackets)
        << testing_support::shown_bytes(c.answer);
  }
}

// --- the 25th row ------------------------------------------------------------------------------

// A terminal that takes a size request (xterm with window operations allowed, VTE): the size
// changes, and the kernel tells the foreground of the terminal, here the test itself or the
// child it names.
Responder resizing_terminal(int master, std::shared_ptr<std::atomic<pid_t>> foreground = {}) {
  if (!foreground) foreground = std::make_shared<std::atomic<pid_t>>(::getpid());
  return [master, foreground, done = std::make_shared<std::size_t>(0)](const std::string& written) {
    for (;;) {
      const std::size_t at = written.find("\x1b[8;", *done);
      if (at == std::string::npos) return;
      const std::size_t end = written.find('t', at);
      if (end == std::string::npos) return;
      unsigned short rows = 0;
      unsigned short cols = 0;
      if (std::sscanf(written.c_str() + at, "\x1b[8;%hu;%hut", &rows, &cols) == 2) {
        const winsize size{rows, cols, 0, 0};
        ::ioctl(master, TIOCSWINSZ, &size);
        ::kill(foreground->load(), SIGWINCH);
      }
      *done = end;
    }
  };
}

unsigned short rows_of(int fd) {
  winsize size{};
  ::ioctl(fd, TIOCGWINSZ, &size);
  return size.ws_row;
}

// Most terminals open at 80 x 24: asked once for the 25th row; given its old size back.
TEST(TerminalDeviceInProcess, ATerminalOneRowShortIsAskedToGrowAndShrunkBackOnTheWayOut) {
  const Environment xterm({{"TERM", "xterm"}, {"COLORTERM", std::nullopt}, {"LC_ALL", "C.UTF-8"}});
  PtyPair pty(24, 80);
  ASSERT_GE(pty.master, 0);
  MasterReader reader(pty.master, {{0ms, xterm_status + xterm_attributes}},
                      resizing_terminal(pty.master));
  auto device = open_device(pty);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(rows_of(pty.slave), 25);
  {
    console::Console console(*device);
    console.open_window(1, {0x1E, 0x1F}, "", {0, 0, 25, 80});
    console.put_text("on the screen");
    console.present();
  }
  device->restore();
  const auto give_up = std::chrono::steady_clock::now() + testing_support::deadline;
  while (rows_of(pty.slave) != 24 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(1ms);
  }
  reader.stop();
  EXPECT_EQ(rows_of(pty.slave), 24) << "not given its size back";
  const std::string bytes = reader.bytes();
  EXPECT_EQ(bytes.find(vt::size_notice_text), std::string::npos) << "the notice showed";
  const std::size_t asked = bytes.find("\x1b[8;25;80t");
  EXPECT_NE(asked, std::string::npos);
  EXPECT_EQ(asked, bytes.rfind("\x1b[8;25;80t")) << "asked more than once";
  const std::size_t drawn = bytes.find("on the screen");
  EXPECT_LT(bytes.find("\x1b[8;24;80t"), std::string::npos);
  EXPECT_GT(bytes.find("\x1b[8;24;80t"), drawn);
}

// A fatal signal gives the size back too.
TEST(TerminalDeviceInProcess, AGrownTerminalIsShrunkBackWhenASignalEndsTheGame) {
  PtyPair pty(24, 80);
  ASSERT_GE(pty.master, 0);
  auto foreground = std::make_shared<std::atomic<pid_t>>(0);
  MasterReader reader(pty.master, {{0ms, xterm_status + xterm_attributes}},
                      resizing_terminal(pty.master, foreground));
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("TERM", "xterm", 1);
    std::string error;
    auto device = TerminalDevice::open(pty.slave, pty.slave, nullptr, error);
    if (!device) ::_exit(100);
    const auto give_up = std::chrono::steady_clock::now() + testing_support::deadline;
    while (rows_of(pty.slave) != 25 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(1ms);
    }
    ::raise(SIGTERM);
    ::_exit(101);
  }
  foreground->store(child);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  const auto give_up = std::chrono::steady_clock::now() + testing_support::deadline;
  while (rows_of(pty.slave) != 24 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(1ms);
  }
  reader.stop();
  EXPECT_NE(reader.bytes().find("\x1b[8;25;80t"), std::string::npos);
  EXPECT_EQ(rows_of(pty.slave), 24) << "not given its size back";
}

// One that ignores the request keeps its size and shows the notice, and is asked nothing on
// the way out; with --no-resize nothing is asked at all.
TEST(TerminalDeviceInProcess, ATerminalThatDoesNotGrowShowsTheNotice) {
  const Environment xterm({{"TERM", "xterm"}, {"COLORTERM", std::nullopt}, {"LC_ALL", "C.UTF-8"}});
  for (const tty::Resizing resizing : {tty::Resizing::ask, tty::Resizing::leave_alone}) {
    PtyPair pty(24, 80);
    ASSERT_GE(pty.master, 0);
    MasterReader reader(
        pty.master, {{0ms, xterm_status + xterm_attributes}},
        resizing == tty::Resizing::leave_alone ? resizing_terminal(pty.master) : Responder{});
    std::string error;
    auto device = TerminalDevice::open(pty.slave, pty.slave, nullptr, error, vt::MouseReporting::on,
                                       resizing);
    ASSERT_NE(device, nullptr) << error;
    device->restore();
    const std::string bytes = written_until_restored(reader);
    const bool asks = resizing == tty::Resizing::ask;
    EXPECT_NE(bytes.find("enlarge the terminal"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[8;25;80t") != std::string::npos, asks);
    EXPECT_EQ(bytes.find("\x1b[8;24;80t"), std::string::npos) << "a size it never left";
    EXPECT_EQ(rows_of(pty.slave), 24);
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
  auto device = open_device(pty);
  ASSERT_NE(device, nullptr);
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
