// Figures for the speaker: pitch errors, tick length, synthesis speed, and the span of the
// solved-board sweep through each backend that opens here.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "console/pc_timer.h"
#include "speaker/open_speaker.h"
#include "speaker/silent_speaker.h"
#include "speaker/tone_synth.h"
#include "speaker/signal_measures.h"

#ifdef KAVRIN_HAVE_ALSA
#include "speaker/alsa_speaker.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using speaker::Continuity;
using speaker::ToneSynth;

// Given a moment still ahead of the clock, this returns a negative number, which sweep_span relies
// on for tones that come back early.
double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each frequency gets its own synth, so no state carries over from one tone to the next. The 100
// is in hundredths of a second, so one second of sound is measured.
void pitch_errors() {
  std::printf("pitch: requested Hz, timer pitch Hz, measured Hz, error against timer pitch\n");
  for (const int frequency : {41, 100, 440, 880, 1000, 4110, 10000}) {
    ToneSynth synth;
    const auto samples = speaker::render_tone(synth, 100, frequency, Continuity::fresh);
    const double want = console::pc_timer_pitch(frequency);
    const double got = speaker_test::pitch_from_zero_crossings(samples, speaker::sample_rate);
    // The error is taken against the pitch the timer can produce, so the timer's own rounding is
    // not charged to the synth. Measuring 441 Hz where 440 is due prints about +0.22727 %.
    std::printf("  %6d  %10.3f  %10.3f  %+.5f %%\n", frequency, want, got, (got / want - 1) * 100);
  }
}

// The strongest folded harmonic, against the fundamental; a plain square leaves 1/k of it.
void folding() {
  for (const int frequency : {880, 4110, 10000}) {
    ToneSynth synth;
    const auto samples = speaker::render_tone(synth, 100, frequency, Continuity::fresh);
    const double pitch = console::pc_timer_pitch(frequency);
    const double fundamental = speaker_test::amplitude_at(samples, pitch, speaker::sample_rate);
    double worst = 0.0;
    // A square wave holds odd harmonics only, hence the step of 2. Those below half the sample
    // rate do not fold and are skipped.
    for (int k = 1; k * pitch < 3.0 * speaker::sample_rate; k += 2) {
      if (k * pitch < speaker::sample_rate / 2.0) continue;
      const double alias = speaker_test::folded(k * pitch, speaker::sample_rate);
      // A fold that lands within 0.02 of an odd multiple of the pitch is left out, because
      // amplitude_at would measure the real harmonic there. An alias at 3.01 times the pitch
      // leaves 1.01 and is skipped; one at 4.5 times leaves 0.5 and is measured.
      const double from_harmonic = std::fmod(alias / pitch, 2.0);
      if (from_harmonic > 0.98 && from_harmonic < 1.02) continue;
      worst = std::max(worst, speaker_test::amplitude_at(samples, alias, speaker::sample_rate));
    }
    std::printf("folding at %d Hz: strongest fold %.1f dB below the fundamental\n", frequency,
                -20.0 * std::log10(worst / fundamental));
  }
}

void tick_length() {
  for (const int frequency : {880, 660}) {
    ToneSynth synth;
    const auto samples = speaker::render_tone(synth, 4, frequency, Continuity::fresh);
    const auto loud = [](std::int16_t s) { return std::abs(s) > 8; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    // The backward search ends in base(), one past the last loud sample, so the difference counts
    // both ends: loud samples at 10 and 20 give 21 - 10 = 11.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    std::printf("tick at %d Hz: %.2f ms of sound in a call of %.0f ms\n", frequency,
                static_cast<double>(last - first) * 1000.0 / speaker::sample_rate,
                static_cast<double>(samples.size()) * 1000.0 / speaker::sample_rate);
  }
}

void synthesis_speed() {
  for (const int frequency : {440, 10000}) {
    ToneSynth synth;
    synth.start_tone(6000, frequency, Continuity::fresh);  // one minute
    std::vector<std::int16_t> chunk(960);
    const auto start = Clock::now();
    // The same chunk is overwritten until render returns 0 at the end of the tone, so storing a
    // minute of sound adds nothing to the time.
    while (synth.render(chunk) != 0) {
    }
    const double ms = ms_since(start);
    std::printf("synthesis at %d Hz: 60 s of sound in %.1f ms (%.0fx real time)\n", frequency,
                ms, 60'000.0 / ms);
  }
}

// Each run starts from rest, so its span is measured from the first call.
void sweep_span(const char* name, console::Speaker& speaker) {
  // One tone for each step of the sweep; the loop bound of 29 below must match this length.
  static constexpr int kFrequencies[29] = {500,  370,  500,  570,  660,  750,  840,  930,
                                           1020, 1110, 1200, 1300, 1400, 1510, 1625, 1740,
                                           1860, 1995, 2135, 2250, 2400, 2550, 2710, 2945,
                                           3180, 3425, 3685, 3965, 4110};
  for (const std::uint16_t d : {5, 1}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    auto due = start;
    double latest = 0.0;
    for (std::size_t i = 0; i < 29; ++i) {
      // The first two tones last five times as long as the rest: 25 and then 5 in the first run, 5
      // and then 1 in the second.
      const auto duration = static_cast<std::uint16_t>(i < 2 ? 5 * d : d);
      speaker.play_tone(duration, kFrequencies[i]);
      due += speaker::tone_time(duration);  // a tick: its own 3 ms
      // The due time adds up from the start, so lateness that builds up over the tones shows here.
      // A return before the due end is negative and leaves the maximum at 0 or above.
      latest = std::max(latest, ms_since(due));
    }
    const double span = ms_since(start);
    const double due_ms = std::chrono::duration<double, std::milli>(due - start).count();
    std::printf(
        "sweep with duration %d through %s: %.2f ms (due %.0f ms, %+.3f %%), latest return "
        "%.2f ms after a tone's due end\n",
        d, name, span, due_ms, (span / due_ms - 1) * 100, latest);
  }
}

}  // namespace

int main() {
  pitch_errors();
  folding();
  tick_length();
  synthesis_speed();
  const auto silent = speaker::make_silent_speaker(speaker::system_clock());
  sweep_span("the silent speaker", *silent);
#ifdef KAVRIN_HAVE_ALSA
  for (const char* device : {"null", "default"}) {
    // A device that does not open gives a null pointer and a printed line, and the sweep goes on
    // with the next one.
    if (auto alsa = speaker::open_alsa_speaker(speaker::system_clock(), device)) {
      sweep_span(device, *alsa);
    } else {
      std::printf("ALSA device \"%s\" does not open here\n", device);
    }
  }
#endif
}
