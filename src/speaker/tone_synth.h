#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "speaker/step_residual.h"

namespace speaker {

inline constexpr int sample_rate = 48'000;
inline constexpr std::size_t samples_per_hundredth = sample_rate / 100;
// Peak of the square wave: loud enough to hear, with room for the ringing of its edges.
inline constexpr float amplitude = 8'000.0f;
// A tone shorter than this many hundredths is only a tick of the loudspeaker: shorter than one
// step of the PC's timer, it takes a few milliseconds whatever its duration.
inline constexpr std::uint16_t shortest_tone = 5;
inline constexpr std::size_t tick_samples = sample_rate * 3 / 1000;
inline constexpr std::size_t tick_fade_samples = sample_rate / 1000;

// The samples a tone takes: its duration, a tick only its own few milliseconds.
constexpr std::size_t tone_samples(std::uint16_t duration_cs) {
  if (duration_cs == 0) return 0;
  return duration_cs < shortest_tone ? tick_samples : duration_cs * samples_per_hundredth;
}

// The time a tone takes.
constexpr std::chrono::microseconds tone_time(std::uint16_t duration_cs) {
  return std::chrono::microseconds(tone_samples(duration_cs) * 1'000'000 / sample_rate);
}

// Whether a tone takes the wave over from the one before it or starts from silence.
enum class Continuity { follows, fresh };

// The loudspeaker's square wave at the PC timer's pitch, band-limited, mono 16-bit at
// sample_rate. A tone that follows the one before keeps its phase, so runs of tones have no
// clicks or gaps. Output runs half_width samples late, which keeps the edges' ringing
// symmetric; the sample count of each tone is still exactly its duration.
class ToneSynth {
 public:
  // Starts a tone; render() then yields exactly tone_samples(duration_cs) samples. Below
  // shortest_tone hundredths the tone is a tick; 40 Hz or less is silence.
  void start_tone(std::uint16_t duration_cs, int frequency, Continuity continuity);

  std::size_t samples_left() const { return left_; }

  // The tone's next samples into the front of out; returns how many were written.
  std::size_t render(std::span<std::int16_t> out);

 private:
  static constexpr int reach = StepResidual::half_width;
  using Carry = std::array<float, 2 * reach>;

  void restart();
  void stop_wave();
  void start_wave();
  void add_step(std::span<float> buffer, double at, float height) const;
  void fill_level(std::span<float> buffer, std::size_t from, std::size_t to) const;
  float gain(double position) const;
  std::size_t sound_edges(std::span<float> buffer, std::size_t end);

  StepResidual residual_;
  // Samples from reach before the next one to be generated up to reach after it.
  Carry carry_{};
  std::vector<float> scratch_;
  float level_ = 0.0f;               // -1, 0 or +1
  double half_period_ = 0.0;         // samples per half cycle
  double next_edge_ = 0.0;           // time of the next edge, in samples from the tone's start
  std::size_t position_ = 0;         // next sample to generate, from the tone's start
  std::size_t left_ = 0;
  std::size_t sound_end_ = 0;        // where the wave stops within the tone
  bool fades_ = false;               // a tick: fade out before sound_end_
};

// A whole tone at once.
std::vector<std::int16_t> render_tone(ToneSynth& synth, std::uint16_t duration_cs, int frequency,
                                      Continuity continuity);

}  // namespace speaker
