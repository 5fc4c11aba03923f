#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "speaker/speaker_cone.h"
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
// A tick is the loudspeaker switched on and straight off again: this many clocks of the timer
// (10 us), whatever the pitch.
inline constexpr long tick_pulse_clocks = 12;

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

// The loudspeaker as the PC drives it, mono 16-bit at sample_rate: the timer's square wave,
// its edges on the timer's own clock (an odd divisor high one clock longer than low), a tick a
// pulse of a few microseconds, every step band-limited; then, unless asked for the raw wave,
// the cone. A tone that follows the one before keeps the wave going, so runs of tones have no
// clicks or gaps. Output runs half_width samples late, which keeps the edges' ringing
// symmetric; the sample count of each tone is still exactly its duration.
class ToneSynth {
 public:
  explicit ToneSynth(Cone cone = Cone::on);

  // Starts a tone; render() then yields exactly tone_samples(duration_cs) samples. Below
  // shortest_tone hundredths the tone is a tick; 40 Hz or less is silence. A fresh tone drops
  // whatever of the run before was not stopped.
  void start_tone(std::uint16_t duration_cs, int frequency, Continuity continuity);

  // Ends the run: the wave steps down where the last tone ended, and render() then yields the
  // stop_samples() that its ringing and the cone's settling take, fewer than fit in the pause
  // after which a tone no longer follows. Nothing when nothing sounds.
  void stop();
  bool sounding() const { return sounding_; }
  std::size_t stop_samples() const;

  std::size_t samples_left() const { return left_; }

  // The tone's next samples into the front of out; returns how many were written.
  std::size_t render(std::span<std::int16_t> out);

 private:
  static constexpr int reach = StepResidual::half_width;
  using Carry = std::array<float, 2 * reach>;
  struct Step {
    double at;  // samples from the run's start
    float height;
  };

  void restart();
  void stop_wave();
  void start_wave();
  void tick();
  void add_step(std::span<float> buffer, Step step) const;
  void fill_level(std::span<float> buffer, std::int64_t from, std::int64_t to) const;
  bool next_step(Step& step) const;
  void take_step();
  void sound_steps(std::span<float> buffer, std::int64_t end);

  Cone cone_;
  SpeakerCone filter_;
  StepResidual residual_;
  // Samples from reach before the next one to be generated up to reach after it.
  Carry carry_{};
  std::vector<float> scratch_;
  float level_ = 0.0f;  // the ideal wave's level after the steps taken so far
  // Steps other than the wave's own edges, in time order: a stop, a tick's two.
  std::array<Step, 4> pending_{};
  std::size_t pending_count_ = 0;
  std::size_t pending_first_ = 0;
  bool wave_on_ = false;
  bool high_ = false;           // the wave's next edge goes down
  long divisor_ = 0;            // the timer's count for the halves after the next edge
  std::int64_t next_edge_ = 0;  // in timer clocks from the run's start
  std::int64_t position_ = 0;   // next sample to generate, from the run's start
  std::size_t left_ = 0;
  bool sounding_ = false;  // something of the run is still to be heard
  bool stopping_ = false;  // the samples left are the run's stop
};

// A whole tone at once.
std::vector<std::int16_t> render_tone(ToneSynth& synth, std::uint16_t duration_cs, int frequency,
                                      Continuity continuity);
// The stop of a run at once.
std::vector<std::int16_t> render_stop(ToneSynth& synth);

}  // namespace speaker
