/*
 * Measures how long xterm takes to work through a recorded stream of output. The measuring process
 * stores the stream with write_feed and calls time_in_xterm, which starts an xterm that runs the
 * given program with --feed. That inner process is expected to call feed_terminal, which plays the
 * stream to its own terminal and leaves the time in a result file for the outer process to read
 * once xterm has exited. An Xvfb object supplies the display and has to outlive the timings made
 * on it.
 */
#include "xterm_feed.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace bench {
namespace {

// Numbers are stored in the machine's own byte order, so a feed file is meant to be read on the
// kind of machine that wrote it.
void put_u32(std::ofstream& out, std::uint32_t n) {
  out.write(reinterpret_cast<const char*>(&n), sizeof n);
}

bool get_u32(std::ifstream& in, std::uint32_t& n) {
  return static_cast<bool>(in.read(reinterpret_cast<char*>(&n), sizeof n));
}

// The file holds a count of pieces, then each piece behind its length. The set-up is the first
// piece, so three steps make a count of 4, and a count of 0 is refused. A file that ends early
// gives nothing, not a shortened feed.
std::optional<Feed> read_feed(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::uint32_t count = 0;
  if (!get_u32(in, count) || count == 0) return std::nullopt;
  std::vector<std::string> pieces;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t size = 0;
    if (!get_u32(in, size)) return std::nullopt;
    std::string piece(size, '\0');
    if (!in.read(piece.data(), size)) return std::nullopt;
    pieces.push_back(std::move(piece));
  }
  Feed feed{std::move(pieces.front()), {}};
  feed.steps.assign(std::make_move_iterator(pieces.begin() + 1),
                    std::make_move_iterator(pieces.end()));
  return feed;
}

bool write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A terminal may take only part of a write, so the next one goes on from what was accepted.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The terminal answers a cursor position request once it has handled everything before it.
bool wait_until_shown(int fd) {
  if (!write_all(fd, "\x1b[6n")) return false;
  char c = 0;
  // The answer has the form ESC [ row ; column R, so R marks its end. Reading single bytes leaves
  // whatever follows unread.
  while (::read(fd, &c, 1) == 1) {
    if (c == 'R') return true;
  }
  return false;
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& display = "") {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Set after the fork, so the parent's own DISPLAY stays as it was.
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

}  // namespace

bool write_feed(const std::string& path, const Feed& feed) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  put_u32(out, static_cast<std::uint32_t>(feed.steps.size() + 1));
  put_u32(out, static_cast<std::uint32_t>(feed.set_up.size()));
  out << feed.set_up;
  for (const std::string& step : feed.steps) {
    put_u32(out, static_cast<std::uint32_t>(step.size()));
    out << step;
  }
  return static_cast<bool>(out);
}

int feed_terminal(const std::string& feed_path, const std::string& result_path) {
  const auto feed = read_feed(feed_path);
  if (!feed) return 2;
  const int fd = ::open("/dev/tty", O_RDWR);
  if (fd < 0) return 2;
  termios modes{};
  ::tcgetattr(fd, &modes);
  termios raw = modes;
  ::cfmakeraw(&raw);
  ::tcsetattr(fd, TCSANOW, &raw);
  // Raw mode has to be on by now: in line mode the answer, which has no newline, would never reach
  // the read. Waiting here also keeps the cost of the set-up out of the timing.
  if (!write_all(fd, feed->set_up) || !wait_until_shown(fd)) return 1;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& step : feed->steps) {
    if (!write_all(fd, step)) return 1;
  }
  // A finished write only means that the bytes are queued, so the clock stops at the terminal's
  // answer.
  if (!wait_until_shown(fd)) return 1;
  const auto took = std::chrono::steady_clock::now() - start;
  ::tcsetattr(fd, TCSANOW, &modes);
  std::ofstream(result_path) << std::chrono::duration<double, std::nano>(took).count() << "\n";
  return 0;
}

Xvfb::Xvfb() {
  // The starting number depends on the process id, so that runs side by side tend to begin apart:
  // id 1234 starts at 70 + 34 = 104.
  for (int number = 70 + ::getpid() % 50; number < 200; ++number) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    if (std::filesystem::exists(socket)) continue;
    display_ = ":" + std::to_string(number);
    pid_ = spawn({"Xvfb", display_, "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    // Waits up to 100 × 50 ms, five seconds, for the server's socket to appear.
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (std::filesystem::exists(socket)) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return;
  }
}

Xvfb::~Xvfb() {
  // A pid of -1 must not reach kill, which would take it as every process it may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

std::optional<double> time_in_xterm(const std::string& display, const std::string& program,
                                    const std::string& feed_path) {
  const std::string result = feed_path + ".result";
  // An old result would otherwise pass for this run's time if xterm failed.
  std::filesystem::remove(result);
  const pid_t xterm = spawn(
      {"xterm", "-geometry", "80x25", "+sb", "-e", program, "--feed", feed_path, result}, display);
  int status = 0;
  ::waitpid(xterm, &status, 0);
  std::ifstream in(result);
  double nanoseconds = 0;
  if (!(in >> nanoseconds)) return std::nullopt;
  return nanoseconds;
}

}  // namespace bench
