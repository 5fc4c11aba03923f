// The real program on a pseudo-terminal, measured from outside: start-up time to the first
// full menu frame, key-to-frame latency, what waiting for a key costs, and peak memory.
// Usage: bench_live_session [KAVRIN_BINARY [SECTION]]  (a section: start-up, latency, idle,
// burst, memory; all of them when none is named)

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game_binary.h"
#include "proc_stats.h"
#include "support/pty_process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::Launch;
using testing_support::PtyProcess;
using testing_support::TempDir;

constexpr std::string_view frame_end = "\x1b[?2026l";
constexpr std::string_view menu_title = "KAVRIN v.2.0";
constexpr std::string_view up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D";
constexpr auto esc_wait = 25ms;  // the terminal device's wait after a lone Esc

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// How the loudspeaker is reached: ALSA's null device as the default PCM (through the user's
// ~/.asoundrc), or an ALSA configuration that names no device at all.
enum class Sound { alsa_null, no_card };

const char* name_of(Sound sound) {
  return sound == Sound::alsa_null ? "ALSA null device" : "no sound card";
}

// The terminal the game starts on. `settled`: COLORTERM=truecolor, so the colour depth is not
// asked, only the keyboard and the synchronized updates, and the peer answers the device
// attributes as every terminal does. The others are a stock xterm (TERM=xterm, no COLORTERM),
// so the game asks for the colour depth too, and the peer answers as xterm 379 did, with the
// device attributes alone (as tmux and GNU screen do), or not at all.
enum class Peer { settled, answers_like_xterm, answers_attributes_only, answers_nothing };

const char* name_of(Peer peer) {
  switch (peer) {
    case Peer::settled: return "COLORTERM set: colours not asked";
    case Peer::answers_like_xterm: return "asked, answered as xterm does";
    case Peer::answers_attributes_only: return "asked, device attributes only";
    case Peer::answers_nothing: return "asked, no answer (100 ms limit)";
  }
  return "";
}

constexpr std::string_view xterm_answers =
    "\x1bP1$r0;38:2::10:20:30m\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
constexpr std::string_view multiplexer_answers = "\x1b[?1;2c";

class Game {
 public:
  Game(const std::string& binary, Sound sound, Peer peer = Peer::settled)
      : process_(launch(binary, sound, peer), [this](std::string_view out) { unread_ += out; }) {
    answer_query(peer);
  }

  pid_t pid() const { return process_.pid(); }
  Clock::time_point start_time() const { return process_.start_time(); }

  // Frames until one holds `needle`; false when none did within `limit`.
  bool frame_with(std::string_view needle, std::chrono::milliseconds limit = 5s) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      const std::optional<std::string> frame = next_frame(5s);
      if (!frame) return false;
      if (frame->find(needle) != std::string::npos) return true;
    }
    return false;
  }

  // Milliseconds from the key's bytes to the end of the frame that answers them; < 0 when
  // none came.
  double key_to_frame(std::string_view key) {
    const auto sent = Clock::now();
    process_.write(key);
    return next_frame(2s) ? ms_between(sent, Clock::now()) : -1.0;
  }

  void type(std::string_view keys) { process_.write(keys); }

  struct Burst {
    int frames = 0;
    double settle_ms = -1.0;  // from the last key to the end of the last frame
  };

  // Keys sent on a fixed beat whatever the program does, the frames read meanwhile; then the
  // frames that come until a second passes without one.
  Burst burst(const std::vector<std::string_view>& keys, std::chrono::milliseconds beat) {
    Burst result;
    Clock::time_point last_frame{};
    const auto take_frames_until = [&](Clock::time_point until) {
      while (Clock::now() < until) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (!next_frame(std::max(wait, 1ms))) continue;
        ++result.frames;
        last_frame = Clock::now();
      }
    };
    const auto start = Clock::now();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      take_frames_until(start + beat * static_cast<int>(i));
      process_.write(keys[i]);
    }
    const auto last_key = Clock::now();
    for (int frames = -1; frames != result.frames;) {
      frames = result.frames;
      take_frames_until(Clock::now() + 1s);
    }
    if (result.frames > 0) result.settle_ms = ms_between(last_key, last_frame);
    return result;
  }

  // The key, then its output until `quiet` passes with nothing more.
  void press(std::string_view key, std::chrono::milliseconds quiet = 300ms) {
    process_.write(key);
    while (process_.read(quiet)) {
    }
    unread_.clear();
  }

  // True when the program ended by itself within a few seconds.
  bool quit() {
    process_.write("q");
    return process_.wait_for_exit(5s).has_value();
  }

 private:
  // The output up to the end of the next frame, which is taken; nothing when none came within
  // `limit`.
  std::optional<std::string> next_frame(std::chrono::milliseconds limit) {
    const auto end_of_frame = [&] { return unread_.find(frame_end); };
    if (!process_.read_until([&] { return end_of_frame() != std::string::npos; }, limit)) {
      return std::nullopt;
    }
    const std::size_t length = end_of_frame() + frame_end.size();
    std::string frame = unread_.substr(0, length);
    unread_.erase(0, length);
    return frame;
  }

  // The answers go back the moment the query's last request has been read.
  void answer_query(Peer peer) {
    if (peer == Peer::answers_nothing) return;
    const auto asked = [&] { return unread_.find("\x1b[c") != std::string::npos; };
    if (!process_.read_until(asked, 2s)) return;
    process_.write(peer == Peer::answers_like_xterm ? xterm_answers : multiplexer_answers);
  }

  Launch launch(const std::string& binary, Sound sound, Peer peer) {
    const bool settled = peer == Peer::settled;
    Launch launch;
    launch.program = binary;
    launch.dir = files_.path();
    launch.start_modes = testing_support::StartModes::raw;
    launch.removed_environment = {"ALSA_CONFIG_PATH", "COLORTERM"};
    launch.environment = {{"TERM", settled ? "xterm-256color" : "xterm"},
                          {"LC_ALL", "C.UTF-8"},
                          {"HOME", home_.path().string()}};
    if (settled) launch.environment.emplace_back("COLORTERM", "truecolor");
    if (sound == Sound::alsa_null) {
      std::ofstream(home_.path() / ".asoundrc") << "pcm.!default {\n  type null\n}\n";
    } else {
      const std::filesystem::path config = home_.path() / "no-devices.conf";
      std::ofstream(config) << "\n";
      launch.environment.emplace_back("ALSA_CONFIG_PATH", config.string());
    }
    return launch;
  }

  TempDir home_;
  TempDir files_;
  std::string unread_;  // output not yet taken as a frame
  PtyProcess process_;  // last: it starts the program, whose output needs all of the above
};

struct Summary {
  double min = 0, median = 0, p90 = 0, max = 0;
};

Summary summarise(std::vector<double> values) {
  std::erase_if(values, [](double v) { return v < 0; });
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
  };
  return {values.front(), at(0.5), at(0.9), values.back()};
}

void print_summary(const char* what, const Summary& s, int samples) {
  if (samples == 0) {
    std::printf("  %-44s no run reached the menu\n", what);
    return;
  }
  std::printf("  %-44s min %7.3f  median %7.3f  p90 %7.3f  max %7.3f ms  (%d runs)\n", what, s.min,
              s.median, s.p90, s.max, samples);
}

void start_up(const std::string& binary) {
  std::printf("start-up: process start to the first full menu frame\n");
  constexpr int runs = 15;
  for (Sound sound : {Sound::no_card, Sound::alsa_null}) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
      Game game(binary, sound);
      if (game.frame_with(menu_title)) ms.push_back(ms_between(game.start_time(), Clock::now()));
    }
    print_summary(name_of(sound), summarise(ms), static_cast<int>(ms.size()));
  }
  std::printf(" the colour query (no sound card)\n");
  for (Peer peer : {Peer::settled, Peer::answers_like_xterm, Peer::answers_attributes_only,
                    Peer::answers_nothing}) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
      Game game(binary, Sound::no_card, peer);
      if (game.frame_with(menu_title)) ms.push_back(ms_between(game.start_time(), Clock::now()));
    }
    print_summary(name_of(peer), summarise(ms), static_cast<int>(ms.size()));
  }
}

// Keys that undo each other, sent one at a time with a pause long enough for any tone.
std::vector<double> latencies(Game& game, std::string_view there, std::string_view back, int count,
                              std::chrono::milliseconds pause) {
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    ms.push_back(game.key_to_frame(i % 2 == 0 ? there : back));
    std::this_thread::sleep_for(pause);
  }
  return ms;
}

void latency(const std::string& binary) {
  std::printf("latency: key bytes written to the frame's end (CSI ?2026l) read back\n");
  Game game(binary, Sound::alsa_null);
  if (!game.frame_with(menu_title)) return;
  print_summary("menu bar move", summarise(latencies(game, down, up, 100, 10ms)), 100);
  std::vector<double> esc;
  for (int i = 0; i < 20; ++i) {
    game.key_to_frame(down);
    std::this_thread::sleep_for(20ms);
    esc.push_back(game.key_to_frame("\x1b"));
    std::this_thread::sleep_for(20ms);
  }
  const Summary s = summarise(esc);
  print_summary("lone Esc in the menu", s, 20);
  std::printf("  %-44s median %.3f ms beyond the %lld ms Esc wait\n", "",
              s.median - esc_wait.count(), static_cast<long long>(esc_wait.count()));
  game.press("w", 1000ms);  // the deal, a click per tile
  print_summary("tile move (the frame comes before its click)",
                summarise(latencies(game, right, left, 60, 150ms)), 60);
  game.press("m");
  game.press("c");
  print_summary("palette step (screen colour)", summarise(latencies(game, down, up, 60, 10ms)), 60);
}

void idle_at(Game& game, const char* place) {
  const bench::ProcStats before = bench::proc_stats(game.pid());
  std::this_thread::sleep_for(5s);
  const bench::ProcStats after = bench::proc_stats(game.pid());
  std::printf(
      "  %-22s %-18s wake-ups %3llu (+%llu involuntary), CPU %6.2f ms, %d thread(s)\n", place, "",
      static_cast<unsigned long long>(after.voluntary_switches - before.voluntary_switches),
      static_cast<unsigned long long>(after.involuntary_switches - before.involuntary_switches),
      static_cast<double>(after.cpu_ns - before.cpu_ns) / 1e6, after.threads);
}

void idle(const std::string& binary) {
  std::printf("idle: 5 s waiting for a key (context switches and CPU time of the process)\n");
  for (Sound sound : {Sound::no_card, Sound::alsa_null}) {
    std::printf(" %s\n", name_of(sound));
    Game game(binary, sound);
    if (!game.frame_with(menu_title)) continue;
    game.press("", 300ms);
    idle_at(game, "in the menu");
    game.press("w", 1000ms);
    idle_at(game, "in play");
    game.press("m");
    game.press("c");
    idle_at(game, "in the palette");
  }
}

// Arrows at 50 a second for 2 s, each a tile move and its click: a tick takes a few
// milliseconds, so the last move should be on the screen within a frame of the last key.
void key_burst(const std::string& binary) {
  std::printf(
      "key burst: 100 arrows at 50 a second in the puzzle; last key to the end of the last "
      "frame\n");
  std::vector<std::string_view> keys;
  for (int i = 0; i < 100; ++i) keys.push_back(i % 2 == 0 ? right : left);
  for (Sound sound : {Sound::no_card, Sound::alsa_null}) {
    Game game(binary, sound);
    if (!game.frame_with(menu_title)) continue;
    game.press("w", 1500ms);  // the deal
    const Game::Burst burst = game.burst(keys, 20ms);
    std::printf("  %-22s settled %8.1f ms after the last key (%d frames for %zu keys)\n",
                name_of(sound), burst.settle_ms, burst.frames, keys.size());
  }
}

void memory(const std::string& binary) {
  Game game(binary, Sound::alsa_null);
  if (!game.frame_with(menu_title)) return;
  for (int i = 0; i < 10; ++i) game.press(i % 2 ? up : down, 20ms);
  game.press("w", 1000ms);
  for (int i = 0; i < 20; ++i) game.press(i % 2 ? left : right, 150ms);
  game.press("s", 150ms);
  game.press("m");
  game.press("c");
  for (int palette = 0; palette < 7; ++palette) {
    game.press(down, 20ms);
    game.press("\r", 50ms);
  }
  game.press("p");
  game.press(" ");
  game.press("m");
  game.press(" ");
  game.press("s", 2500ms);  // the sweep plays first
  game.type("7\r\r");       // a new duration, its sweep, then Enter alone leaves
  if (!game.frame_with(menu_title, 10s))
    std::printf("memory: the session did not come back to the menu\n");
  const bench::Memory m = bench::proc_memory(game.pid());
  std::printf(
      "memory: peak resident size (VmHWM) %ld kB, now %ld kB, after menu, play, colour "
      "setup, sound setup and both pages\n",
      m.peak_kb, m.now_kb);
  if (!game.quit()) std::printf("memory: quit did not end the program\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = bench::game_binary(argc, argv);
  if (binary.empty()) return 1;
  const std::string only = argc > 2 ? argv[2] : "";
  const auto run = [&](std::string_view name, void (*section)(const std::string&)) {
    if (only.empty() || only == name) section(binary);
  };
  run("start-up", start_up);
  run("latency", latency);
  run("idle", idle);
  run("burst", key_burst);
  run("memory", memory);
}
