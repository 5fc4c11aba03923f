// Feeds the same recorded steps, ours and ncurses', to a real xterm under Xvfb and prints
// what each costs the terminal: microseconds per step, from the first step written until
// xterm answers a cursor position request after the last.
// Usage: bench_xterm_steps [STEPS]   (STEPS of each kind, 10 000 unless given)
//        bench_xterm_steps --feed FEED RESULT   (what runs inside xterm)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "frame_bytes.h"
#include "frame_file.h"
#include "game_script.h"
#include "ncurses_output.h"
#include "xterm_feed.h"

namespace {

// Odd, so that the median is a time really measured when every run succeeds.
constexpr int rounds = 3;

// The frames of every step of `kind` (one frame each), from the frame before the first.
std::vector<console::Frame> frames_of(const bench::Recording& recording, std::string_view kind,
                                      int steps) {
  std::vector<std::size_t> answering;
  for (std::size_t i = 0; i < recording.frames.size(); ++i) {
    // The index of the step this frame answers; a negative one belongs to no step.
    const int step = recording.answers[i];
    if (step >= 0 && recording.steps[static_cast<std::size_t>(step)].kind == kind) {
      answering.push_back(i);
    }
  }
  // The first step needs a frame before it to start from. Without one the result is empty, and
  // main leaves the kind out.
  if (answering.empty() || answering.front() == 0) return {};
  // The steps go back and forth, so the cycle of them starts where it ends.
  std::vector<console::Frame> frames = {recording.frames[answering.front() - 1]};
  for (int i = 0; i < steps; ++i) {
    // The answering frames repeat until there are enough: with three of them, seven steps take 0,
    // 1, 2, 0, 1, 2, 0. The result has one frame more than there are steps.
    frames.push_back(recording.frames[answering[static_cast<std::size_t>(i) % answering.size()]]);
  }
  return frames;
}

// Each step is rendered against the frame before it, and one RenderState runs through all the
// calls, so they have to be made in playing order. The list must not be empty.
bench::Feed ours(const std::vector<console::Frame>& frames) {
  const vt::RenderTarget target = bench::xterm_target(vt::ColorMode::truecolor);
  vt::RenderState state;
  bench::Feed feed;
  feed.set_up = vt::render_frame(nullptr, frames.front(), target, state);
  for (std::size_t i = 1; i < frames.size(); ++i) {
    feed.steps.push_back(vt::render_frame(&frames[i - 1], frames[i], target, state));
  }
  return feed;
}

// The frames go through a file to the ncurses side, which hands back its output in chunks. What
// came before the first chunk joins it as the untimed set-up, so both feeds start timing with the
// first frame already shown.
std::optional<bench::Feed> ncurses(const std::vector<console::Frame>& frames,
                                   const std::string& frame_file) {
  if (!bench::write_frames(frame_file, frames)) return std::nullopt;
  std::string before;
  auto chunks = bench::ncurses_output(frame_file, "truecolor", "xterm-direct", "C.UTF-8",
                                      frames.size(), &before);
  if (!chunks) return std::nullopt;
  bench::Feed feed{before + chunks->front(), {}};
  feed.steps.assign(chunks->begin() + 1, chunks->end());
  return feed;
}

double bytes_per_step(const bench::Feed& feed) {
  double total = 0;
  for (const std::string& step : feed.steps) total += static_cast<double>(step.size());
  return total / static_cast<double>(feed.steps.size());
}

// Works on a copy, so the caller's order is kept. The list must not be empty; an even count gives
// the upper of the two middle values, so two times of 20 and 24 give 24.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // The same binary plays both parts: time_in_xterm starts it again inside xterm with these
  // arguments.
  if (argc == 4 && std::string_view(argv[1]) == "--feed") {
    return bench::feed_terminal(argv[2], argv[3]);
  }
  const int steps = argc >= 2 ? std::atoi(argv[1]) : 10000;
  bench::Xvfb x;
  // A machine without Xvfb skips the measurement and still exits with 0.
  if (!x.running()) {
    std::printf("xterm steps: not taken, Xvfb would not start (Debian: xvfb xterm)\n");
    return 0;
  }
  bench::RecordingDevice device(bench::full_session(20));
  bench::play_session(device);
  // Resolved to a real path here, because /proc/self/exe opened from within xterm would name
  // xterm's own binary.
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string scratch =
      (std::filesystem::temp_directory_path() / ("kavrin-xterm-" + std::to_string(::getpid())))
          .string();
  std::printf(
      "xterm under Xvfb, 80 x 25, truecolor, UTF-8: %d steps of each kind, median of %d "
      "runs\n  %-30s %10s %10s %12s %12s %8s\n",
      steps, rounds, "step", "ours B", "ncurses B", "ours us", "ncurses us", "ratio");
  for (const std::string_view kind :
       {bench::tile_move, bench::menu_bar_move, bench::palette_step_puzzle}) {
    const auto frames = frames_of(device.recording(), kind, steps);
    if (frames.empty()) continue;
    const bench::Feed our_feed = ours(frames);
    const auto their_feed = ncurses(frames, scratch + ".frames");
    bench::write_feed(scratch + ".ours", our_feed);
    if (their_feed) bench::write_feed(scratch + ".ncurses", *their_feed);
    std::vector<double> our_times, their_times;
    // The two feeds take turns within each round, so a slow spell of the machine tends to weigh on
    // both.
    for (int round = 0; round < rounds; ++round) {
      if (const auto t = bench::time_in_xterm(x.display(), self, scratch + ".ours")) {
        // From nanoseconds for the whole run to microseconds for one step: 250,000,000 ns over
        // 10,000 steps is 25.
        our_times.push_back(*t / 1000.0 / steps);
      }
      if (!their_feed) continue;
      if (const auto t = bench::time_in_xterm(x.display(), self, scratch + ".ncurses")) {
        their_times.push_back(*t / 1000.0 / steps);
      }
    }
    const std::string k(kind);
    std::printf("  %-30s %10.1f", k.c_str(), bytes_per_step(our_feed));
    if (their_feed) {
      std::printf(" %10.1f", bytes_per_step(*their_feed));
    } else {
      std::printf(" %10s", "-");
    }
    if (our_times.empty()) {
      std::printf(" %12s\n", "xterm failed");
      continue;
    }
    std::printf(" %12.2f", median(our_times));
    if (their_times.empty()) {
      std::printf(" %12s %8s\n", "-", "-");
    } else {
      // The ratio is ours over ncurses, so below 1 ours costs the terminal less: 20 against 25
      // prints 0.80.
      std::printf(" %12.2f %8.2f\n", median(their_times), median(our_times) / median(their_times));
    }
  }
  // Removing a file that was never made is no error, so the list can name the ncurses files even
  // when that side failed.
  for (const char* suffix : {".frames", ".ours", ".ncurses", ".ours.result", ".ncurses.result"}) {
    std::filesystem::remove(scratch + suffix);
  }
}
