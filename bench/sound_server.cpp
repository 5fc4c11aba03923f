// The real program through a real sound server: a private, headless PipeWire (null sink, its
// monitor recorded), with PipeWire's own cycle and with every cycle at least 1024 frames.
// Figures: key to the sweep's first sample at the sink, the largest gap inside a sweep, and
// the server's wake-ups while the game waits in the menu, before any sound and after sweeps.
// Usage: bench_sound_server [KAVRIN_BINARY [SWEEPS]]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game_binary.h"
#include "proc_stats.h"
#include "support/private_pipewire.h"
#include "support/pty_process.h"
#include "support/sound_stretches.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::Launch;
using testing_support::MonitorRecording;
using testing_support::PrivatePipewire;
using testing_support::PtyProcess;

constexpr std::string_view frame_end = "\x1b[?2026l";
constexpr double samples_per_ms = testing_support::recording_rate / 1000.0;

struct Sweep {
  double latency_ms = -1;  // key written to the first sample at the sink
  double span_ms = 0;
  double largest_gap_ms = 0;
};

class Game {
 public:
  Game(const std::string& binary, const PrivatePipewire& pipewire, const std::filesystem::path& dir)
      : process_(launch(binary, pipewire, dir), [this](std::string_view out) { unread_ += out; }) {}

  pid_t pid() const { return process_.pid(); }

  // Frames until one holds `needle`; false when none did within `limit`.
  bool frame_with(std::string_view needle, std::chrono::milliseconds limit = 10s) {
    const auto found = [&] {
      const std::size_t at = unread_.find(needle);
      return at != std::string::npos && unread_.find(frame_end, at) != std::string::npos;
    };
    const bool seen = process_.read_until(found, limit);
    unread_.clear();
    return seen;
  }

  Clock::time_point send(std::string_view keys) {
    const auto at = Clock::now();
    process_.write(keys);
    return at;
  }
  // Output until `quiet` passes with nothing more.
  void drain(std::chrono::milliseconds quiet) {
    while (process_.read(quiet)) {
    }
    unread_.clear();
  }
  void quit() {
    process_.write("q");
    process_.wait_for_exit(5s);
  }

 private:
  static Launch launch(const std::string& binary, const PrivatePipewire& pipewire,
                       const std::filesystem::path& dir) {
    Launch launch;
    launch.program = binary;
    launch.dir = dir;
    launch.start_modes = testing_support::StartModes::raw;
    launch.environment = {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}};
    for (const auto& variable : pipewire.client_environment())
      launch.environment.push_back(variable);
    return launch;
  }

  std::string unread_;
  PtyProcess process_;
};

// Voluntary context switches (each one a wake-up) of the server's and the game's threads
// over 5 s, and the sink's state at the end.
void print_idle(const PrivatePipewire& pipewire, const Game& game, const char* where) {
  const bench::ProcStats s0 = bench::proc_stats(pipewire.server_pid()),
                         g0 = bench::proc_stats(game.pid());
  std::this_thread::sleep_for(5s);
  const bench::ProcStats s1 = bench::proc_stats(pipewire.server_pid()),
                         g1 = bench::proc_stats(game.pid());
  std::printf("  idle 5 s in the menu %-22s server %5llu wake-ups, game %5llu; sink %s\n", where,
              static_cast<unsigned long long>(s1.voluntary_switches - s0.voluntary_switches),
              static_cast<unsigned long long>(g1.voluntary_switches - g0.voluntary_switches),
              pipewire.node_state(testing_support::test_sink_name).c_str());
}

Sweep measure(const MonitorRecording& recording, testing_support::SoundStretch stretch,
              Clock::time_point key) {
  Sweep sweep;
  sweep.latency_ms =
      std::chrono::duration<double, std::milli>(recording.time_of(stretch.start) - key).count();
  sweep.span_ms = static_cast<double>(stretch.end - stretch.start) / samples_per_ms;
  sweep.largest_gap_ms =
      static_cast<double>(testing_support::longest_quiet_run(recording.samples(), stretch)) /
      samples_per_ms;
  return sweep;
}

void print_median_max(const char* what, std::vector<double> values) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  std::printf("    %-34s min %6.1f  median %6.1f  max %6.1f ms\n", what, values.front(),
              values[values.size() / 2], values.back());
}

// 50 arrows at 50 a second in the puzzle, each a tile move and its click of two ticks: the
// clicks heard, how far apart they start, and when the last frame comes.
void click_burst(const PrivatePipewire& pipewire, Game& game) {
  game.send("w");  // the deal, a click per tile
  game.drain(1500ms);
  MonitorRecording recording(pipewire, MONITOR_RECORDER);
  std::this_thread::sleep_for(500ms);
  constexpr int keys = 50;
  const auto start = Clock::now();
  Clock::time_point last_key{};
  for (int i = 0; i < keys; ++i) {
    std::this_thread::sleep_until(start + 20ms * i);
    last_key = game.send(i % 2 == 0 ? "\x1b[C" : "\x1b[D");
  }
  game.drain(300ms);
  recording.stop();
  // A tick sounds for 2.3 ms of its 3; clicks, two ticks each, start 20 ms apart.
  const auto ticks = testing_support::sound_stretches(recording.samples(),
                                                      static_cast<std::size_t>(samples_per_ms / 2));
  std::vector<double> apart;
  for (std::size_t i = 2; i < ticks.size(); i += 2) {
    apart.push_back(static_cast<double>(ticks[i].start - ticks[i - 2].start) / samples_per_ms);
  }
  const double last_sound = ticks.empty() ? -1
                                          : std::chrono::duration<double, std::milli>(
                                                recording.time_of(ticks.back().start) - last_key)
                                                .count();
  std::printf(
      "  %d arrows at 50 a second in the puzzle: %zu ticks heard (2 a click), the last %.1f ms "
      "after the last key\n",
      keys, ticks.size(), last_sound);
  print_median_max("clicks apart (20 ms due)", apart);
  game.send("m");
  game.frame_with("KAVRIN v.2.0");
}

void run(const std::string& binary, int min_quantum, int sweeps) {
  std::printf("\n%s\n",
              min_quantum == 0 ? "PipeWire's own cycle" : "every cycle at least 1024 frames");
  PrivatePipewire pipewire(min_quantum);
  if (!pipewire.ready()) {
    std::printf("  the private PipeWire did not start\n");
    return;
  }
  const std::filesystem::path dir = pipewire.folder() / "game";
  std::filesystem::create_directories(dir);
  Game game(binary, pipewire, dir);
  if (!game.frame_with("KAVRIN v.2.0")) {
    std::printf("  the game did not show its menu\n");
    return;
  }
  std::this_thread::sleep_for(3s);  // time for the sink to go to sleep, if it does
  print_idle(pipewire, game, "before any sound:");

  MonitorRecording recording(pipewire, MONITOR_RECORDER);
  std::this_thread::sleep_for(500ms);
  std::vector<Clock::time_point> keys;
  for (int i = 0; i < sweeps; ++i) {
    keys.push_back(game.send(i == 0 ? "s" : "5\r"));
    if (!game.frame_with("alone to leave unchanged", 15s)) {
      std::printf("  sweep %d did not end in the prompt\n", i);
      return;
    }
    game.drain(500ms);  // the stream runs dry before the next key
  }
  game.send("\r");
  game.frame_with("KAVRIN v.2.0");
  recording.stop();

  const auto stretches = testing_support::sound_stretches(
      recording.samples(), static_cast<std::size_t>(100 * samples_per_ms));
  if (stretches.size() != keys.size()) {
    std::printf("  %zu sounds recorded for %zu sweeps\n", stretches.size(), keys.size());
    return;
  }
  std::vector<double> latency, gap, span;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Sweep s = measure(recording, stretches[i], keys[i]);
    latency.push_back(s.latency_ms);
    gap.push_back(s.largest_gap_ms);
    span.push_back(s.span_ms);
  }
  std::printf("  %d sweeps:\n", sweeps);
  print_median_max("key to the first sample at the sink", latency);
  print_median_max("largest gap inside a sweep", gap);
  print_median_max("span (1850 ms due)", span);

  std::this_thread::sleep_for(3s);  // the stream rests a second after the last sound
  print_idle(pipewire, game, "after the sweeps:");
  click_burst(pipewire, game);
  game.quit();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = bench::game_binary(argc, argv);
  if (binary.empty()) return 1;
  const int sweeps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const std::string missing = testing_support::pipewire_missing();
  if (!missing.empty()) {
    std::printf("not taken: no PipeWire here (missing %s)\n", missing.c_str());
    return 0;
  }
  std::printf("sound through a private PipeWire (null sink, monitor recorded): %s\n",
              binary.c_str());
  run(binary, 0, sweeps);
  run(binary, 1024, sweeps);
}
