// Figures for the speaker: pitch errors, tick length, synthesis speed, and the span of the
// solved-board sweep through each backend that opens here.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "console/pc_timer.h"
#include "speaker/open_speaker.h"
#include "speaker/signal_measures.h"
#include "speaker/silent_speaker.h"
#include "speaker/tone_synth.h"

#ifdef KAVRIN_HAVE_ALSA
#include "speaker/alsa_speaker.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using speaker::Continuity;
using speaker::ToneSynth;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void pitch_errors() {
  std::printf(
      "pitch: requested Hz, timer pitch Hz, measured Hz, error against timer pitch (cents)\n");
  for (const int frequency : {41, 100, 440, 880, 1000, 4110, 10000}) {
    ToneSynth synth(speaker::Cone::off);
    const auto samples = speaker::render_tone(synth, 100, frequency, Continuity::fresh);
    const double want = console::pc_timer_pitch(frequency);
    const double got = speaker_test::pitch_from_zero_crossings(samples, speaker::sample_rate);
    std::printf("  %6d  %10.3f  %10.3f  %+.5f\n", frequency, want, got,
                1200.0 * std::log2(got / want));
  }
}

// The strongest folded harmonic below 19.5 kHz, against the fundamental, before the cone; a
// plain square leaves 1/k of it.
void folding() {
  for (const int frequency : {880, 4110, 10000}) {
    ToneSynth synth(speaker::Cone::off);
    const auto samples = speaker::render_tone(synth, 100, frequency, Continuity::fresh);
    const double pitch = console::pc_timer_pitch(frequency);
    const double fundamental = speaker_test::amplitude_at(samples, pitch, speaker::sample_rate);
    double worst = 0.0;
    for (int k = 1; k * pitch < 3.0 * speaker::sample_rate; ++k) {
      if (k * pitch < speaker::sample_rate / 2.0) continue;
      const double alias = speaker_test::folded(k * pitch, speaker::sample_rate);
      const double from_harmonic = std::fmod(alias / pitch, 1.0);
      if (from_harmonic < 0.02 || from_harmonic > 0.98 || alias > 19'500.0) continue;
      worst = std::max(worst, speaker_test::amplitude_at(samples, alias, speaker::sample_rate));
    }
    std::printf("folding at %d Hz: strongest fold %.1f dB below the fundamental\n", frequency,
                -20.0 * std::log10(worst / fundamental));
  }
}

double decibels(double ratio) { return 20.0 * std::log10(ratio); }

std::vector<std::int16_t> tone_and_stop(std::uint16_t duration_cs, int frequency,
                                        speaker::Cone cone) {
  ToneSynth synth(cone);
  auto samples = speaker::render_tone(synth, duration_cs, frequency, Continuity::fresh);
  const auto stop = speaker::render_stop(synth);
  samples.insert(samples.end(), stop.begin(), stop.end());
  return samples;
}

double harmonic_dbc(int frequency, int harmonic, speaker::Cone cone) {
  ToneSynth synth(cone);
  const auto samples = speaker::render_tone(synth, 100, frequency, Continuity::fresh);
  const double pitch = console::pc_timer_pitch(frequency);
  return decibels(speaker_test::amplitude_at(samples, harmonic * pitch, speaker::sample_rate) /
                  speaker_test::amplitude_at(samples, pitch, speaker::sample_rate));
}

const char* cone_name(speaker::Cone cone) { return cone == speaker::Cone::on ? "cone" : "raw"; }

// The click's ticks: their level, how much of their energy lies in the first millisecond, and
// whether the pitch asked for stands out of their spectrum.
void ticks() {
  for (const speaker::Cone cone : {speaker::Cone::on, speaker::Cone::off}) {
    for (const int frequency : {880, 660}) {
      const auto samples = tone_and_stop(4, frequency, cone);
      const int peak = speaker_test::peak(samples);
      const auto loud = [&](std::int16_t s) { return std::abs(s) * 100 > peak; };
      const auto start = static_cast<std::size_t>(
          std::find_if(samples.begin(), samples.end(), loud) - samples.begin());
      double total = 0.0, first_ms = 0.0;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const double e = static_cast<double>(samples[i]) * samples[i];
        total += e;
        if (i >= start && i < start + 48) first_ms += e;
      }
      const double pitch = console::pc_timer_pitch(frequency);
      const auto level = [&](double f) {
        return speaker_test::plain_amplitude_at(samples, f, speaker::sample_rate);
      };
      std::printf(
          "tick at %d Hz, %s: peak %.1f dBFS, energy %.1f dB (re one full-scale sample), %.1f %% "
          "in its first ms, at its pitch %+.1f dB against a fifth either side\n",
          frequency, cone_name(cone), decibels(peak / 32768.0),
          10.0 * std::log10(total / (32768.0 * 32768.0)), 100.0 * first_ms / total,
          decibels(level(pitch) / std::min(level(pitch * 2.0 / 3.0), level(pitch * 1.5))));
    }
  }
}

// The figures that tell the model of the loudspeaker: the edge the cone takes off the highest
// sweep tone, the timer's odd and even counts, and the level of a tone in the middle.
void speaker_model() {
  for (const speaker::Cone cone : {speaker::Cone::off, speaker::Cone::on}) {
    std::printf(
        "%s: 3694 Hz (count 323) H2 %.1f dBc, H3 %.1f dBc; 786 Hz (count 1512) H2 %.1f dBc\n",
        cone_name(cone), harmonic_dbc(4110, 2, cone), harmonic_dbc(4110, 3, cone),
        harmonic_dbc(880, 2, cone));
  }
  ToneSynth synth(speaker::Cone::on);
  const auto samples = speaker::render_tone(synth, 100, 440, Continuity::fresh);
  const std::vector<std::int16_t> settled(samples.begin() + 4800, samples.end());
  const double pitch = console::pc_timer_pitch(440);
  const double d = 3026.0 / (2.0 * 3025.0);
  double model_power = 0.0;
  for (int k = 1; k * pitch < speaker::sample_rate / 2.0; ++k) {
    const double c = 4.0 / (std::numbers::pi * k) * std::abs(std::sin(std::numbers::pi * k * d));
    const double g = speaker::SpeakerCone::model_gain(k * pitch);
    model_power += c * c * g * g / 2.0;
  }
  std::printf("394 Hz through the cone: %.2f dB re the square's peak, the analogue model %.2f dB\n",
              decibels(speaker_test::rms(settled) / speaker::amplitude),
              decibels(std::sqrt(model_power)));
}

// CPU per second of sound, the cone's filters and without.
void synthesis_speed() {
  for (const speaker::Cone cone : {speaker::Cone::on, speaker::Cone::off}) {
    for (const int frequency : {440, 10000}) {
      ToneSynth synth(cone);
      synth.start_tone(6000, frequency, Continuity::fresh);  // one minute
      std::vector<std::int16_t> chunk(960);
      const auto start = Clock::now();
      while (synth.render(chunk) != 0) {
      }
      const double ms = ms_since(start);
      std::printf("synthesis at %d Hz, %s: %.3f ms of CPU per second of sound (%.0fx real time)\n",
                  frequency, cone_name(cone), ms / 60.0, 60'000.0 / ms);
    }
  }
}

// Each run starts from rest, so its span is measured from the first call.
void sweep_span(const char* name, console::Speaker& speaker) {
  static constexpr int kFrequencies[29] = {
      500,  370,  500,  570,  660,  750,  840,  930,  1020, 1110, 1200, 1300, 1400, 1510, 1625,
      1740, 1860, 1995, 2135, 2250, 2400, 2550, 2710, 2945, 3180, 3425, 3685, 3965, 4110};
  for (const std::uint16_t d : {5, 1}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    auto due = start;
    double latest = 0.0;
    for (std::size_t i = 0; i < 29; ++i) {
      const auto duration = static_cast<std::uint16_t>(i < 2 ? 5 * d : d);
      speaker.play_tone(duration, kFrequencies[i]);
      due += speaker::tone_time(duration);  // a tick: its own 3 ms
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
  ticks();
  speaker_model();
  synthesis_speed();
  const auto silent = speaker::make_silent_speaker(speaker::system_clock());
  sweep_span("the silent speaker", *silent);
#ifdef KAVRIN_HAVE_ALSA
  for (const char* device : {"null", "default"}) {
    if (auto alsa = speaker::open_alsa_speaker(speaker::system_clock(), device)) {
      sweep_span(device, *alsa);
    } else {
      std::printf("ALSA device \"%s\" does not open here\n", device);
    }
  }
#endif
}
