#include "speaker/tone_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "speaker/signal_measures.h"

namespace {

using speaker::amplitude;
using speaker::Continuity;
using speaker::render_tone;
using speaker::sample_rate;
using speaker::ToneSynth;
using speaker_test::amplitude_at;
using speaker_test::folded;
using speaker_test::peak;
using speaker_test::pitch_from_zero_crossings;

constexpr double kRate = sample_rate;

// What the PC timer sounds for a frequency, worked out here on its own.
double timer_pitch(int frequency) {
  return 1'193'182.0 / static_cast<double>(1'331'000 / frequency);
}

const int kFrequencies[] = {41, 100, 440, 880, 1000, 4110, 10000};

std::vector<std::int16_t> one_second(int frequency) {
  ToneSynth synth;
  return render_tone(synth, 100, frequency, Continuity::fresh);
}

TEST(ToneSynth, SoundsAtThePcTimerPitch) {
  for (const int frequency : kFrequencies) {
    const double want = timer_pitch(frequency);
    const double got = pitch_from_zero_crossings(one_second(frequency), kRate);
    EXPECT_NEAR(got / want, 1.0, 0.005)
        << frequency << " Hz: measured " << got << ", want " << want;
  }
}

// Odd harmonics above half the rate would fold back to inharmonic tones in a plain square wave
// (at 1/k of the fundamental); the band-limited edges must leave next to nothing of them.
TEST(ToneSynth, HighHarmonicsDoNotFoldBack) {
  for (const int frequency : {880, 4110, 10000}) {
    const auto samples = one_second(frequency);
    const double pitch = timer_pitch(frequency);
    const double fundamental = amplitude_at(samples, pitch, kRate);
    for (int k = 1; k * pitch < 3.0 * kRate; k += 2) {
      if (k * pitch < kRate / 2.0) continue;
      const double alias = folded(k * pitch, kRate);
      // A fold that lands on one of the square's own harmonics cannot be told from it.
      const bool on_a_harmonic = std::fmod(alias / pitch, 2.0) > 0.98 &&
                                 std::fmod(alias / pitch, 2.0) < 1.02;
      if (on_a_harmonic) continue;
      EXPECT_LT(amplitude_at(samples, alias, kRate), 1e-3 * fundamental)
          << frequency << " Hz, harmonic " << k << " folded to " << alias << " Hz";
    }
  }
}

// The ringing of the edges may overshoot a little, never build up.
TEST(ToneSynth, PeakStaysNearTheAmplitude) {
  for (const int frequency : kFrequencies) {
    const auto samples = one_second(frequency);
    EXPECT_LE(peak(samples), 1.35 * amplitude) << frequency << " Hz";
    EXPECT_GE(peak(samples), 0.9 * amplitude) << frequency << " Hz";
  }
}

TEST(ToneSynth, GivesExactlyTheDurationInSamples) {
  struct Case {
    std::uint16_t duration_cs;
    int frequency;
    std::size_t samples;
  };
  // 30000 Hz sounds above half the rate, 2000000 Hz is beyond the timer's divisor range and
  // 0 Hz is no tone at all: all of them still take their time. A tick (below 5 hundredths)
  // takes its own 3 ms.
  for (const Case c : {Case{0, 440, 0}, Case{1, 440, 144}, Case{4, 880, 144}, Case{5, 500, 2400},
                       Case{37, 4110, 17760}, Case{25, 30000, 12000}, Case{3, 2'000'000, 144},
                       Case{10, 0, 4800}, Case{65535, 1000, 65535u * 480u}}) {
    ToneSynth synth;
    synth.start_tone(c.duration_cs, c.frequency, Continuity::fresh);
    std::vector<std::int16_t> chunk(4096);
    std::size_t total = 0;
    while (const std::size_t n = synth.render(chunk)) total += n;
    EXPECT_EQ(total, c.samples) << c.duration_cs << " cs at " << c.frequency << " Hz";
  }
}

// Below five hundredths the tone is a burst of a few milliseconds that has died away before the
// tick's last sample, so that nothing of it is cut off when no tone follows.
TEST(ToneSynth, ShortTonesAreTicks) {
  for (const std::uint16_t duration : {1, 2, 3, 4}) {
    for (const int frequency : {100, 660, 880, 1000}) {
      ToneSynth synth;
      const auto samples = render_tone(synth, duration, frequency, Continuity::fresh);
      const auto loud = [](std::int16_t s) { return std::abs(s) > 8; };
      const auto first = std::find_if(samples.begin(), samples.end(), loud);
      const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
      const double burst_ms = static_cast<double>(last - first) * 1000.0 / kRate;
      EXPECT_GT(burst_ms, 1.0) << duration << " cs at " << frequency << " Hz";
      EXPECT_LT(burst_ms, 5.0) << duration << " cs at " << frequency << " Hz";
      EXPECT_GT(peak(samples), amplitude / 2) << duration << " cs at " << frequency << " Hz";
      const std::vector<std::int16_t> tail(samples.end() - 8, samples.end());
      EXPECT_EQ(peak(tail), 0) << duration << " cs at " << frequency << " Hz";
    }
  }
}

TEST(ToneSynth, FiveHundredthsIsAFullTone) {
  ToneSynth synth;
  const auto samples = render_tone(synth, 5, 500, Continuity::fresh);
  const std::vector<std::int16_t> last_period(samples.end() - 96, samples.end());
  EXPECT_GT(peak(last_period), amplitude / 2);
}

// A tone that follows another carries its wave on: two halves make the same samples as the
// whole, so a run of tones has no click or gap at the joins.
TEST(ToneSynth, FollowingToneKeepsThePhase) {
  for (const int frequency : {370, 500, 1234, 4110}) {
    ToneSynth whole_synth, halves_synth;
    const auto whole = render_tone(whole_synth, 10, frequency, Continuity::fresh);
    auto halves = render_tone(halves_synth, 5, frequency, Continuity::fresh);
    const auto second = render_tone(halves_synth, 5, frequency, Continuity::follows);
    halves.insert(halves.end(), second.begin(), second.end());
    ASSERT_EQ(halves.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      ASSERT_NEAR(halves[i], whole[i], 1) << frequency << " Hz, sample " << i;
    }
  }
}

// From one pitch to the next the level goes on: no stretch of silence at the join, and no
// jump larger than the wave's own edges.
TEST(ToneSynth, PitchChangeHasNoGap) {
  ToneSynth synth;
  auto run = render_tone(synth, 5, 500, Continuity::fresh);
  const std::size_t join = run.size();
  const auto next = render_tone(synth, 5, 570, Continuity::follows);
  run.insert(run.end(), next.begin(), next.end());
  const auto jump = [&](std::size_t from, std::size_t to) {
    int most = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
      most = std::max(most, std::abs(run[i] - run[i - 1]));
    }
    return most;
  };
  EXPECT_LE(jump(join - 48, join + 48), jump(48, join - 48));
  std::size_t quiet = 0, longest_quiet = 0;
  for (std::size_t i = join - 48; i < join + 48; ++i) {
    quiet = std::abs(run[i]) < 1000 ? quiet + 1 : 0;
    longest_quiet = std::max(longest_quiet, quiet);
  }
  EXPECT_LE(longest_quiet, 2u);
}

TEST(ToneSynth, FreshToneStartsAnew) {
  ToneSynth alone, after;
  const auto want = render_tone(alone, 5, 500, Continuity::fresh);
  render_tone(after, 7, 370, Continuity::fresh);
  EXPECT_EQ(render_tone(after, 5, 500, Continuity::fresh), want);
}

TEST(ToneSynth, ChunksMakeTheSameSamplesAsOneCall) {
  ToneSynth whole_synth, chunked_synth;
  const auto whole = render_tone(whole_synth, 20, 1000, Continuity::fresh);
  chunked_synth.start_tone(20, 1000, Continuity::fresh);
  std::vector<std::int16_t> chunked;
  std::vector<std::int16_t> chunk(101);
  while (const std::size_t n = chunked_synth.render(chunk)) {
    chunked.insert(chunked.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
  }
  EXPECT_EQ(chunked, whole);
}

TEST(ToneSynth, InaudiblePitchIsSilence) {
  ToneSynth synth;
  render_tone(synth, 5, 1000, Continuity::fresh);
  const auto samples = render_tone(synth, 5, 30000, Continuity::follows);
  // The wave before stops within its edges' reach; then nothing.
  const std::vector<std::int16_t> rest(samples.begin() + 40, samples.end());
  EXPECT_EQ(peak(rest), 0);
}

}  // namespace
