#include "speaker/tone_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "speaker/signal_measures.h"
#include "speaker/tone_pacer.h"

namespace {

using speaker::amplitude;
using speaker::Cone;
using speaker::Continuity;
using speaker::render_tone;
using speaker::sample_rate;
using speaker::ToneSynth;
using speaker_test::amplitude_at;
using speaker_test::folded;
using speaker_test::peak;
using speaker_test::pitch_from_zero_crossings;
using speaker_test::rms;

constexpr double kRate = sample_rate;

// What the PC timer sounds for a frequency, worked out here on its own.
double timer_pitch(int frequency) {
  return 1'193'182.0 / static_cast<double>(1'331'000 / frequency);
}

const int kFrequencies[] = {41, 100, 440, 880, 1000, 4110, 10000};

std::vector<std::int16_t> one_second(int frequency, Cone cone = Cone::off) {
  ToneSynth synth(cone);
  return render_tone(synth, 100, frequency, Continuity::fresh);
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

TEST(ToneSynth, SoundsAtThePcTimerPitch) {
  for (const Cone cone : {Cone::off, Cone::on}) {
    for (const int frequency : kFrequencies) {
      // The cone's sag and ringing cross zero on the lowest tones; the highest lie under the
      // measure's hysteresis.
      if (cone == Cone::on && (frequency < 400 || frequency > 5000)) continue;
      const double want = timer_pitch(frequency);
      const double got = pitch_from_zero_crossings(one_second(frequency, cone), kRate);
      EXPECT_NEAR(got / want, 1.0, 0.005)
          << frequency << " Hz: measured " << got << ", want " << want;
    }
  }
}

// Harmonics above half the rate would fold back to inharmonic tones in a plain square wave
// (at 1/k of the fundamental); the band-limited edges must leave next to nothing of them.
TEST(ToneSynth, HighHarmonicsDoNotFoldBack) {
  for (const int frequency : {880, 4110, 10000}) {
    const auto samples = one_second(frequency);
    const double pitch = timer_pitch(frequency);
    const double fundamental = amplitude_at(samples, pitch, kRate);
    for (int k = 1; k * pitch < 3.0 * kRate; ++k) {
      if (k * pitch < kRate / 2.0) continue;
      const double alias = folded(k * pitch, kRate);
      // A fold that lands on one of the wave's own harmonics cannot be told from it.
      const double from_harmonic = std::fmod(alias / pitch, 1.0);
      if (from_harmonic < 0.02 || from_harmonic > 0.98) continue;
      if (alias > 19'500.0) continue;  // beyond the band the edges keep, and beyond hearing
      EXPECT_LT(amplitude_at(samples, alias, kRate), 1e-5 * fundamental)
          << frequency << " Hz, harmonic " << k << " folded to " << alias << " Hz";
    }
  }
}

// The ringing of the edges may overshoot a little, never build up; the cone's own overshoot
// on the lowest tones stays well clear of the samples' limit.
TEST(ToneSynth, PeakStaysNearTheAmplitude) {
  for (const int frequency : kFrequencies) {
    EXPECT_LE(peak(one_second(frequency, Cone::on)), 2.5 * amplitude) << frequency << " Hz";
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

// A tone and the stop of its run, as the device gets them when nothing follows.
std::vector<std::int16_t> tone_and_stop(ToneSynth& synth, std::uint16_t duration_cs,
                                        int frequency) {
  auto samples = render_tone(synth, duration_cs, frequency, Continuity::fresh);
  const auto stop = speaker::render_stop(synth);
  samples.insert(samples.end(), stop.begin(), stop.end());
  return samples;
}

double energy(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < std::min(to, s.size()); ++i) sum += double(s[i]) * s[i];
  return sum;
}

// Below five hundredths the loudspeaker is only switched on and straight off again: a knock of
// the cone with no pitch of its own, over within a millisecond, and the same knock whatever
// the frequency asked for.
TEST(ToneSynth, ShortTonesAreTicks) {
  for (const Cone cone : {Cone::on, Cone::off}) {
    ToneSynth first_synth(cone);
    const auto first = tone_and_stop(first_synth, 4, 880);
    for (const std::uint16_t duration : {1, 2, 3, 4}) {
      for (const int frequency : {100, 660, 1000}) {
        ToneSynth synth(cone);
        EXPECT_EQ(tone_and_stop(synth, duration, frequency), first)
            << duration << " cs at " << frequency << " Hz";
      }
    }
    const auto loud = [&](std::int16_t s) { return std::abs(s) * 100 > peak(first); };
    const auto start =
        static_cast<std::size_t>(std::find_if(first.begin(), first.end(), loud) - first.begin());
    const double total = energy(first, 0, first.size());
    EXPECT_GT(energy(first, start, start + 48) / total, 0.95) << "spread beyond 1 ms";
    EXPECT_GT(peak(first), 500);
    // A sound with a pitch of its own stands out above its neighbours in the spectrum.
    const double pitch = timer_pitch(880);
    const auto level = [&](double f) { return speaker_test::plain_amplitude_at(first, f, kRate); };
    EXPECT_LT(level(pitch), 1.25 * std::min(level(pitch * 2.0 / 3.0), level(pitch * 1.5)));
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
  ToneSynth synth(Cone::off);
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

// The largest step from one sample to the next in [from, to).
int largest_jump(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  int most = 0;
  for (std::size_t i = std::max<std::size_t>(from, 1); i < to && i < s.size(); ++i) {
    most = std::max(most, std::abs(s[i] - s[i - 1]));
  }
  return most;
}

// A wave starting from silence rises through a band-limited edge: its ringing spreads the
// step of one amplitude over several samples, where a plain square would jump at once.
TEST(ToneSynth, FirstEdgeFromSilenceIsBandLimited) {
  for (const int frequency : {370, 500, 1000}) {
    ToneSynth synth;
    const auto samples = render_tone(synth, 5, frequency, Continuity::fresh);
    // Up to the second edge: the first one rings over the first 32 samples.
    EXPECT_LT(largest_jump(samples, 0, 32), 0.75 * amplitude) << frequency << " Hz";
    EXPECT_GT(peak(std::vector<std::int16_t>(samples.begin(), samples.begin() + 40)),
              0.9 * amplitude)
        << frequency << " Hz: the wave has risen";
  }
}

// A tick right after a tone stops that tone's wave through an edge of its own before the
// tick's wave starts: at the join nothing jumps further than the tone's own edges do.
TEST(ToneSynth, TickAfterASoundingToneJoinsItThroughBandLimitedEdges) {
  for (const int frequency : {370, 1000, 4110}) {
    ToneSynth synth;
    auto run = render_tone(synth, 5, frequency, Continuity::fresh);
    const std::size_t join = run.size();
    const auto tick = render_tone(synth, 4, 880, Continuity::follows);
    run.insert(run.end(), tick.begin(), tick.end());
    EXPECT_LE(largest_jump(run, join - 48, join + 48), largest_jump(run, 200, join - 48))
        << frequency << " Hz";
  }
}

TEST(ToneSynth, InaudiblePitchIsSilence) {
  ToneSynth synth(Cone::off);
  render_tone(synth, 5, 1000, Continuity::fresh);
  const auto samples = render_tone(synth, 5, 30000, Continuity::follows);
  // The wave before stops within its edges' reach; then nothing.
  const std::vector<std::int16_t> rest(samples.begin() + 40, samples.end());
  EXPECT_EQ(peak(rest), 0);
}

// The level of a harmonic against the fundamental, in dB.
double harmonic_dbc(const std::vector<std::int16_t>& samples, int frequency, int harmonic) {
  const double pitch = timer_pitch(frequency);
  return decibels(amplitude_at(samples, harmonic * pitch, kRate) /
                  amplitude_at(samples, pitch, kRate));
}

// The timer holds its output high one clock longer than low for an odd count, so such a wave
// is a little off square and carries a faint second harmonic; an even count makes none.
TEST(ToneSynth, OddDivisorsCarryASecondHarmonic) {
  struct Case {
    int frequency;
    int divisor;
  };
  for (const Case c : {Case{4110, 323}, Case{1000, 1331}, Case{440, 3025}}) {
    ASSERT_EQ(1'331'000 / c.frequency, c.divisor);
    // A wave high for a fraction d of its cycle: harmonic k in proportion to sin(pi k d) / k.
    const double d = (c.divisor + 1) / (2.0 * c.divisor);
    const double want = decibels(std::abs(std::sin(2.0 * std::numbers::pi * d)) /
                                 (2.0 * std::sin(std::numbers::pi * d)));
    EXPECT_NEAR(harmonic_dbc(one_second(c.frequency), c.frequency, 2), want, 1.0)
        << c.frequency << " Hz";
  }
  EXPECT_NEAR(harmonic_dbc(one_second(4110), 4110, 2), -46.0, 1.0);
  for (const int frequency : {880, 4096}) {  // counts of 1512 and 324
    EXPECT_LT(harmonic_dbc(one_second(frequency), frequency, 2), -90.0) << frequency << " Hz";
  }
}

// Through the cone the highest notes lose their edge and the tones in the middle sound at the
// level the analogue model of the cone gives them.
TEST(ToneSynth, ConeShapesTheWave) {
  EXPECT_NEAR(harmonic_dbc(one_second(4110), 4110, 3), -9.5, 0.5);
  EXPECT_NEAR(harmonic_dbc(one_second(4110, Cone::on), 4110, 3), -36.0, 2.0);

  const double pitch = timer_pitch(440);  // 394 Hz, a count of 3025
  const double d = 3026.0 / (2.0 * 3025.0);
  double model_power = 0.0;
  for (int k = 1; k * pitch < kRate / 2.0; ++k) {
    const double c = 4.0 / (std::numbers::pi * k) * std::abs(std::sin(std::numbers::pi * k * d));
    const double g = speaker::SpeakerCone::model_gain(k * pitch);
    model_power += c * c * g * g / 2.0;
  }
  const auto samples = one_second(440, Cone::on);
  const std::vector<std::int16_t> settled(samples.begin() + 4800, samples.end());
  EXPECT_NEAR(decibels(rms(settled) / amplitude), decibels(std::sqrt(model_power)), 1.0);
}

// A run ends with its wave stepping down band-limited, not cut off: the samples come down to
// silence no faster than the wave's own edges move, and the cone has settled by the end.
TEST(ToneSynth, RunEndsWithABandLimitedStop) {
  for (const Cone cone : {Cone::off, Cone::on}) {
    for (const int frequency : {500, 1234}) {
      ToneSynth synth(cone);
      const auto run = tone_and_stop(synth, 7, frequency);
      const std::size_t tone_end = 7 * 480;
      const auto jump = [&](std::size_t from, std::size_t to) {
        int most = 0;
        for (std::size_t i = from + 1; i < to; ++i) {
          most = std::max(most, std::abs(run[i] - run[i - 1]));
        }
        return most;
      };
      EXPECT_LE(jump(tone_end - 48, run.size()), jump(48, tone_end - 48)) << frequency << " Hz";
      const std::vector<std::int16_t> last(run.end() - 8, run.end());
      // The edges' last ringing is a few thousandths of the wave; the cone's settling less
      // than a sample's step.
      EXPECT_LE(peak(last), cone == Cone::on ? 1 : 40)
          << frequency << " Hz " << (cone == Cone::on ? "cone" : "raw");
      EXPECT_FALSE(synth.sounding());
      // The speaker writes the stop once no tone can follow: it must be over by the time a
      // new run may start, or every click after it would come later than its key.
      const auto stop_time = std::chrono::microseconds((run.size() - tone_end) * 1'000'000 /
                                                       static_cast<std::size_t>(sample_rate));
      EXPECT_LE(stop_time, speaker::TonePacer::follow_window);
    }
  }
}

}  // namespace
