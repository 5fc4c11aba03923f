// What a tile move costs the console: the windows of the puzzle screen are built, then one
// tile slides back and forth the way move_tile does it (select, close, open at the empty cell,
// label, click). Prints instructions and time per move, and the screen cells each move changes.
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/device.h"
#include "console/frame.h"

namespace {

// Takes frames and tones without doing anything, so only the console's own work is measured.
class NullDevice final : public console::Device {
 public:
  void present(const console::Frame& frame) override {
    last = &frame;
    ++frames;
  }
  console::KeyEvent read_key() override { return console::KeyEvent::character(13); }
  bool key_waiting() override { return false; }
  void play_tone(std::uint16_t, int) override {}
  const console::Frame* last = nullptr;
  long frames = 0;
};

// User-space instructions retired, where the kernel lets us count them.
class InstructionCounter {
 public:
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof(attr);
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  InstructionCounter(const InstructionCounter&) = delete;
  InstructionCounter& operator=(const InstructionCounter&) = delete;
  bool works() const { return fd_ >= 0; }
  void start() {
    ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
  }
  long long stop() {
    ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
    long long count = 0;
    if (read(fd_, &count, sizeof(count)) != sizeof(count)) return -1;
    return count;
  }

 private:
  int fd_ = -1;
};

void build_puzzle_screen(console::Console& con) {
  con.open_window(32, {0x17, 0}, "", {0, 0, 25, 80});
  con.put_text("Kavrin");
  con.open_window(30, {0x1E, 0x1F}, "", {4, 28, 16, 24});
  con.open_window(31, {0x1E, 0}, "", {5, 29, 1, 1});
  for (int k = 0; k < 15; ++k) {
    const int row = 6 + 3 * (k % 4);
    const int col = 30 + 5 * (k / 4);
    con.open_window(101 + k, {k % 2 ? 0x70 : 0x4F, 0x07}, "", {row, col, 3, 5});
    con.put_text(std::to_string(k + 1));
  }
}

// The last tile (window 115, at row 15, column 40) slides right into the empty cell and back.
void move_once(console::Console& con, int step) {
  const int col = step % 2 == 0 ? 45 : 40;
  con.select_window(115);
  con.close_window();
  con.open_window(115, {0x70, 0x07}, "", {15, col, 3, 5});
  con.put_text("15");
  con.play_tone(1, 1000);
}

int changed_cells(const console::Frame& a, const console::Frame& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.cells.size(); ++i) n += a.cells[i] == b.cells[i] ? 0 : 1;
  return n;
}

}  // namespace

int main() {
  NullDevice device;
  console::Console con(device);
  build_puzzle_screen(con);
  con.present();

  const console::Frame before = con.screen();
  move_once(con, 0);
  std::printf("cells changed by one move: %d (of %d)\n", changed_cells(before, con.screen()),
              console::screen_rows * console::screen_cols);

  constexpr int moves = 20000;
  long total_moves = 1;
  InstructionCounter counter;
  if (counter.works()) {
    counter.start();
    for (int i = 1; i <= moves; ++i) move_once(con, i);
    total_moves += moves;
    const long long instructions = counter.stop();
    std::printf("instructions per move: %lld\n", instructions / moves);
  } else {
    std::printf("instructions per move: not available (perf events are not permitted here)\n");
  }

  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 1; i <= moves; ++i) move_once(con, i);
  const auto t1 = std::chrono::steady_clock::now();
  total_moves += moves;
  const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / moves;
  std::printf("time per move: %.0f ns\n", ns);
  std::printf("frames presented: %ld for %ld moves (one more for the first screen)\n",
              device.frames, total_moves);
  return 0;
}
