// The real game through a real sound server: a private, headless PipeWire whose null sink's
// monitor is recorded while the sound setup plays its sweep until three sweeps are whole, with
// PipeWire's own cycle and with every cycle at least 1024 frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "speaker/signal_measures.h"
#include "support/game_launch.h"
#include "support/private_pipewire.h"
#include "support/sound_stretches.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::MonitorRecording;
using testing_support::PrivatePipewire;
using testing_support::PtyScreen;
using testing_support::SoundStretch;
using testing_support::TempDir;

constexpr std::size_t samples_per_ms = testing_support::recording_rate / 1000;

struct Tone {
  int frequency;
  int duration_ms;
};

// The sweep at the default duration setting 5: two tones of 25 hundredths, 27 of 5.
std::vector<Tone> default_sweep() {
  std::vector<Tone> tones = {{500, 250}, {370, 250}};
  for (const int f :
       {500,  570,  660,  750,  840,  930,  1020, 1110, 1200, 1300, 1400, 1510, 1625, 1740,
        1860, 1995, 2135, 2250, 2400, 2550, 2710, 2945, 3180, 3425, 3685, 3965, 4110}) {
    tones.push_back({f, 50});
  }
  return tones;
}

// What the PC timer sounds for a frequency.
double timer_pitch(int frequency) {
  return 1'193'182.0 / static_cast<double>(1'331'000 / frequency);
}

struct Stretch {
  std::size_t from, to;
};

// A server that misses a cycle's deadline (on a loaded machine) plays that cycle as silence
// and goes on: a stretch of a whole number of 256-frame cycles, the sweep keeping its length.
// Samples that come too late instead push the rest of the sweep back; anything else is a gap.
bool whole_cycles(std::size_t quiet) {
  const std::size_t off = quiet % 256;
  return quiet >= 250 && (off <= 4 || off >= 252);
}

// What is wrong with one sweep in a recording; empty when it is whole: its exact length, no
// gap, every tone at its pitch away from its joins.
std::string sweep_faults(const std::vector<std::int16_t>& samples, SoundStretch sweep) {
  std::ostringstream faults;
  const double span_ms = static_cast<double>(sweep.end - sweep.start) / samples_per_ms;
  if (std::abs(span_ms - 1850.0) > 0.5) faults << "lasts " << span_ms << " ms; ";
  std::vector<Stretch> dropped;
  std::size_t quiet = 0;
  for (std::size_t i = sweep.start; i < sweep.end; ++i) {
    if (std::abs(samples[i]) <= testing_support::quiet_level) {
      ++quiet;
      continue;
    }
    const double at_ms = static_cast<double>(i - quiet - sweep.start) / samples_per_ms;
    if (quiet > 2 && whole_cycles(quiet)) dropped.push_back({i - quiet, i});
    if (quiet > 2 && !whole_cycles(quiet))
      faults << "a gap of " << quiet << " samples at " << at_ms << " ms; ";
    quiet = 0;
  }
  std::size_t offset = sweep.start;
  for (const Tone& tone : default_sweep()) {
    const Stretch part{offset + 2 * samples_per_ms,
                       offset + static_cast<std::size_t>(tone.duration_ms - 2) * samples_per_ms};
    offset += static_cast<std::size_t>(tone.duration_ms) * samples_per_ms;
    const bool hit = std::any_of(dropped.begin(), dropped.end(),
                                 [&](Stretch d) { return d.from < part.to && d.to > part.from; });
    if (hit || part.to > samples.size()) continue;
    const std::vector<std::int16_t> wave(samples.begin() + static_cast<std::ptrdiff_t>(part.from),
                                         samples.begin() + static_cast<std::ptrdiff_t>(part.to));
    const double want = timer_pitch(tone.frequency);
    const double got =
        speaker_test::pitch_from_zero_crossings(wave, testing_support::recording_rate);
    if (std::abs(got / want - 1.0) > 0.005) {
      faults << tone.frequency << " Hz sounds at " << got << " Hz, not " << want << "; ";
    }
  }
  return faults.str();
}

// The sweeps in a recording: stretches of sound with at least 100 ms of quiet between them.
std::vector<SoundStretch> sweeps_in(const MonitorRecording& recording) {
  return testing_support::sound_stretches(recording.samples(), 100 * samples_per_ms);
}

bool prompt_shown(const PtyScreen& game) {
  return game.screen().text(13).find("'Enter' alone to leave unchanged") != std::string::npos;
}

// One sweep of the sound setup, from its key to the prompt after it and 300 ms more (a user
// reading it; the stream runs dry meanwhile), recorded twice: a recorder that misses a cycle
// loses it from its own recording only, while what the game does wrong is in both. What is
// wrong with the sweep in the better recording; empty when one has it whole.
std::string play_and_judge_a_sweep(const PrivatePipewire& pipewire, PtyScreen& game,
                                   const std::string& keys) {
  MonitorRecording first(pipewire, MONITOR_RECORDER), second(pipewire, MONITOR_RECORDER);
  const auto recording = [&] {
    return first.sample_count() > 10 * samples_per_ms &&
           second.sample_count() > 10 * samples_per_ms;
  };
  EXPECT_TRUE(game.wait_until(recording)) << pipewire.logs();
  game.send(keys);
  EXPECT_TRUE(game.wait_until([&] { return !prompt_shown(game); })) << game.screen().all_text();
  EXPECT_TRUE(game.wait_until([&] { return prompt_shown(game); }, 15s)) << game.screen().all_text();
  game.settle(300ms);
  first.stop();
  second.stop();
  std::string problems[2];
  const MonitorRecording* recordings[2] = {&first, &second};
  for (int r = 0; r < 2; ++r) {
    const auto sweeps = sweeps_in(*recordings[r]);
    problems[r] = sweeps.size() != 1 ? std::to_string(sweeps.size()) + " sounds recorded; "
                                     : sweep_faults(recordings[r]->samples(), sweeps[0]);
    if (problems[r].empty()) return "";
  }
  return problems[0] + "\n  the other recording: " + problems[1];
}

struct Cycle {
  const char* name;
  int min_quantum;
};

void PrintTo(const Cycle& c, std::ostream* os) { *os << c.name; }

class ThroughPipewire : public testing::TestWithParam<Cycle> {};

TEST_P(ThroughPipewire, SweepsAreWholeWithoutGapsAndTheSinkSleepsWhileTheGameWaits) {
  const std::string missing = testing_support::pipewire_missing();
  if (!missing.empty()) GTEST_SKIP() << "no PipeWire here (missing " << missing << ")";
  PrivatePipewire pipewire(GetParam().min_quantum);
  ASSERT_TRUE(pipewire.ready()) << pipewire.logs();
  const auto sink_sleeps = [&] {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (pipewire.node_state(testing_support::test_sink_name) == "suspended") return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  };

  TempDir dir;
  auto launch = testing_support::game_launch(dir.path());
  // The square wave itself: gaps, span and pitch are the stream's, plain to measure without
  // the cone's sag on the low tones.
  launch.arguments.push_back("--raw-sound");
  for (const auto& variable : pipewire.client_environment()) launch.environment.push_back(variable);
  PtyScreen game(launch);
  ASSERT_TRUE(game.started());
  ASSERT_TRUE(game.wait_until([&] { return testing_support::menu_shown(game); }))
      << game.screen().all_text();
  EXPECT_TRUE(sink_sleeps()) << "the sink runs before any sound: "
                             << pipewire.node_state(testing_support::test_sink_name);

  // Sweeps until three are whole, five at most. On a machine loaded past its cores the
  // server, a recorder or the game itself is now and then scheduled late enough to spoil a
  // sweep; the faults this test is for spoil nearly every sweep after the first.
  int whole = 0;
  std::string faults;
  for (int sweep = 0; sweep < 5 && whole < 3; ++sweep) {
    const std::string problems = play_and_judge_a_sweep(pipewire, game, sweep == 0 ? "s" : "5\r");
    if (problems.empty()) ++whole;
    faults += problems.empty() ? "" : "sweep " + std::to_string(sweep) + ": " + problems + "\n";
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(whole, 3) << faults;
  game.send("\r");
  ASSERT_TRUE(game.wait_until([&] { return testing_support::menu_shown(game); }))
      << game.screen().all_text();

  EXPECT_TRUE(sink_sleeps()) << "the sink runs on in the menu after the sweeps: "
                             << pipewire.node_state(testing_support::test_sink_name);
  // The server's client library says nothing over the game's screen.
  EXPECT_FALSE(std::regex_search(game.output(), std::regex(R"(\[[EWI]\]\[)")))
      << game.screen().all_text();
  game.send("q");
  EXPECT_TRUE(game.wait_for_exit().has_value());
}

INSTANTIATE_TEST_SUITE_P(Cycles, ThroughPipewire,
                         testing::Values(Cycle{"DefaultCycle", 0},
                                         Cycle{"CycleOf1024Frames", 1024}),
                         [](const testing::TestParamInfo<Cycle>& c) {
                           return std::string(c.param.name);
                         });

}  // namespace
