// The terminal device opened in the test's own process on a pseudo-terminal pair: it works on
// the descriptors it is given, never on the test's standard input and output.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/speaker/speaker.h"
#include "console/terminal/terminal_device.h"
#include "support/pty_process.h"
#include "support/vterm_screen.h"

namespace {

using console::TerminalDevice;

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

// Everything written to the slave side, read from the master as it comes, so that the device
// never blocks on a full pty buffer.
class MasterReader {
 public:
  explicit MasterReader(int master) : master_(master), thread_([this] { run(); }) {}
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
      const std::lock_guard<std::mutex> lock(mutex_);
      bytes_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int master_;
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
    console.open_window(1, 0x1E, 0x1F, "", 0, 0, 25, 80);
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

}  // namespace
