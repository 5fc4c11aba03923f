// What the puzzle's own work costs per key: an arrow that slides a tile (move rule, colours,
// console, click to a device that does nothing), a re-entry of the puzzle screen, and how long
// a rest of the tune lasts on this machine, since rests are counted, not timed.
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "common/random.h"
#include "console/console.h"
#include "console/device.h"
#include "keys/key.h"
#include "puzzle/board.h"
#include "puzzle/play_loop.h"
#include "puzzle/puzzle_screen.h"
#include "sound/sound.h"
#include "store/fact_store.h"

namespace {

class NullDevice final : public console::Device {
 public:
  void present(const console::Frame&) override {}
  console::KeyEvent read_key() override { return console::KeyEvent::character(13); }
  bool key_waiting() override { return false; }
  void play_tone(std::uint16_t, int) override {}
};

using Clock = std::chrono::steady_clock;

double nanoseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// Up and down in turn from the start board: every key moves tile 12 or back.
double arrow_key_ns(context::Context& ctx, int keys) {
  const keys::Key arrows[] = {keys::Key{keys::KeyKind::down}, keys::Key{keys::KeyKind::up}};
  const auto start = Clock::now();
  for (int i = 0; i < keys; ++i) {
    puzzle::handle_key(ctx, arrows[i % 2], *puzzle::blank_cell(ctx.facts));
  }
  return nanoseconds_since(start) / keys;
}

double reentry_ns(context::Context& ctx, int entries) {
  const auto start = Clock::now();
  for (int i = 0; i < entries; ++i) {
    puzzle::handle_key(ctx, keys::Key{keys::KeyKind::char_, 0, 'M'}, 0);
    puzzle::draw_puzzle_screen(ctx);
    puzzle::show_board(ctx);
  }
  return nanoseconds_since(start) / entries;
}

double count_down_ns_per_step(std::int16_t steps, int repeats) {
  const auto start = Clock::now();
  for (int i = 0; i < repeats; ++i) sound::count_down(steps);
  return nanoseconds_since(start) / (static_cast<double>(steps) * repeats);
}

}  // namespace

int main() {
  NullDevice device;
  console::Console console{device};
  store::FactStore facts;
  common::TimeMixedRandom random;
  context::Context ctx{console, facts, random};
  console.open_window(32, {0x07, 0}, "", {0, 0, 25, 80});
  puzzle::draw_puzzle_screen(ctx);
  puzzle::show_board(ctx);

  std::printf("arrow key that slides a tile: %.0f ns\n", arrow_key_ns(ctx, 200000));
  std::printf("leaving and re-entering the puzzle: %.0f ns (%d windows open)\n",
              reentry_ns(ctx, 20000), console.window_count());
  const double step_ns = count_down_ns_per_step(32767, 200);
  std::printf(
      "rest: %.2f ns per counted step; a rest of length 10 at factor 5 lasts %.2f us, "
      "the longest (65535 steps) %.1f us\n",
      step_ns, step_ns * 50 / 1000, step_ns * 65535 / 1000);
  return 0;
}
