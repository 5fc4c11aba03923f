#include "speaker/tone_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "console/pc_timer.h"

namespace speaker {
namespace {

constexpr auto timer_clock = static_cast<std::int64_t>(console::timer_input_hz);

std::int16_t to_sample(float value) {
  const float scaled = std::clamp(value * amplitude, -32'767.0f, 32'767.0f);
  return static_cast<std::int16_t>(std::lround(scaled));
}

double clock_to_sample(std::int64_t clock) {
  return static_cast<double>(clock) * sample_rate / console::timer_input_hz;
}

// The first timer clock at or after this sample.
std::int64_t clock_at_or_after(std::int64_t sample) {
  return (sample * timer_clock + sample_rate - 1) / sample_rate;
}

// In mode 3 the timer's output stays high for (N + 1) / 2 clocks and low for the rest of N.
std::int64_t half_clocks(long divisor, bool high) { return high ? (divisor + 1) / 2 : divisor / 2; }

// After a stop the cone rings on for a few milliseconds: its last part is faded out, so that
// the whole stop stays shorter than the pause after which a tone starts a new run, and no
// stop ever pushes the next run back.
constexpr std::size_t cone_settling_samples = sample_rate * 8 / 1000;
constexpr std::size_t cone_fade_samples = sample_rate * 4 / 1000;

// A raised cosine from 1 down to 0 over the fade.
float fade_gain(std::size_t into_fade) {
  const double x = static_cast<double>(into_fade) / static_cast<double>(cone_fade_samples);
  return static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * std::min(x, 1.0)));
}

}  // namespace

ToneSynth::ToneSynth(Cone cone) : cone_(cone) {}

void ToneSynth::start_tone(std::uint16_t duration_cs, int frequency, Continuity continuity) {
  if (continuity == Continuity::fresh) restart();
  stopping_ = false;
  left_ = tone_samples(duration_cs);
  if (left_ == 0) return;  // nothing sounds, and the wave goes on as it was
  sounding_ = true;
  const double pitch = console::sounds_at_all(frequency) ? console::pc_timer_pitch(frequency) : 0.0;
  // Nothing of a square above half the rate lies below it.
  if (pitch == 0.0 || pitch >= sample_rate / 2.0) {
    stop_wave();
    return;
  }
  if (duration_cs < shortest_tone) {
    stop_wave();
    tick();
    return;
  }
  // A new count takes effect at the end of the half cycle under way, as in the timer.
  divisor_ = console::pc_timer_divisor(frequency);
  if (!wave_on_) start_wave();
}

void ToneSynth::stop() {
  left_ = 0;
  if (!sounding_) return;
  stop_wave();
  stopping_ = true;
  left_ = stop_samples();
}

std::size_t ToneSynth::stop_samples() const {
  return 2 * reach + (cone_ == Cone::on ? cone_settling_samples : 0);
}

std::size_t ToneSynth::render(std::span<std::int16_t> out) {
  const std::size_t count = std::min(out.size(), left_);
  if (count == 0) return 0;
  scratch_.assign(count + carry_.size(), 0.0f);
  std::copy(carry_.begin(), carry_.end(), scratch_.begin());
  const std::int64_t end = position_ + static_cast<std::int64_t>(count);
  sound_steps(scratch_, end);
  for (std::size_t i = 0; i < count; ++i) {
    float value = cone_ == Cone::on ? filter_.process(scratch_[i]) : scratch_[i];
    if (stopping_ && cone_ == Cone::on) {
      const std::size_t into_stop = stop_samples() - left_ + i;
      const std::size_t fade_from = stop_samples() - cone_fade_samples;
      if (into_stop >= fade_from) value *= fade_gain(into_stop - fade_from);
    }
    out[i] = to_sample(value);
  }
  std::copy(scratch_.end() - static_cast<std::ptrdiff_t>(carry_.size()), scratch_.end(),
            carry_.begin());
  position_ = end;
  left_ -= count;
  if (stopping_ && left_ == 0) restart();
  return count;
}

void ToneSynth::restart() {
  carry_.fill(0.0f);
  filter_.reset();
  level_ = 0.0f;
  pending_count_ = pending_first_ = 0;
  wave_on_ = false;
  position_ = 0;
  next_edge_ = 0;
  sounding_ = stopping_ = false;
}

// Steps are queued only at a tone's start, when those of the tone before have all been taken.
void ToneSynth::stop_wave() {
  wave_on_ = false;
  if (level_ == 0.0f) return;
  pending_[pending_count_++] = {static_cast<double>(position_), -level_};
}

// A new wave starts high, at the beginning of a cycle, on the timer's next clock.
void ToneSynth::start_wave() {
  const std::int64_t start = clock_at_or_after(position_);
  pending_[pending_count_++] = {clock_to_sample(start), 1.0f};
  wave_on_ = true;
  high_ = true;
  next_edge_ = start + half_clocks(divisor_, true);
}

// Off to on and straight back: the cone's full swing, as an edge of the square has it.
void ToneSynth::tick() {
  const std::int64_t on = clock_at_or_after(position_);
  pending_[pending_count_++] = {clock_to_sample(on), 2.0f};
  pending_[pending_count_++] = {clock_to_sample(on + tick_pulse_clocks), -2.0f};
}

// The buffer starts reach samples before position_.
void ToneSynth::add_step(std::span<float> buffer, Step step) const {
  const double offset = static_cast<double>(position_ - reach);
  const auto first = static_cast<std::ptrdiff_t>(std::floor(step.at - offset)) - reach + 1;
  for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(first, 0);
       i < first + 2 * reach && i < std::ssize(buffer); ++i) {
    const double time = offset + static_cast<double>(i);
    buffer[static_cast<std::size_t>(i)] += step.height * residual_.at(time - step.at);
  }
}

void ToneSynth::fill_level(std::span<float> buffer, std::int64_t from, std::int64_t to) const {
  if (level_ == 0.0f) return;
  for (std::int64_t p = from; p < to; ++p) {
    buffer[static_cast<std::size_t>(p - position_ + reach)] += level_;
  }
}

// The earliest step still to come: a queued one, else the wave's next edge.
bool ToneSynth::next_step(Step& step) const {
  if (pending_first_ < pending_count_) {
    step = pending_[pending_first_];
    return true;
  }
  if (!wave_on_) return false;
  step = {clock_to_sample(next_edge_), high_ ? -2.0f : 2.0f};
  return true;
}

void ToneSynth::take_step() {
  if (pending_first_ < pending_count_) {
    if (++pending_first_ == pending_count_) pending_first_ = pending_count_ = 0;
    return;
  }
  high_ = !high_;
  next_edge_ += half_clocks(divisor_, high_);
}

// The wave's level and steps up to `end`.
void ToneSynth::sound_steps(std::span<float> buffer, std::int64_t end) {
  std::int64_t p = position_;
  Step step{};
  while (next_step(step) && step.at < static_cast<double>(end)) {
    const auto step_sample = std::max(p, static_cast<std::int64_t>(std::ceil(step.at)));
    fill_level(buffer, p, step_sample);
    add_step(buffer, step);
    level_ += step.height;
    p = step_sample;
    take_step();
  }
  fill_level(buffer, p, end);
}

std::vector<std::int16_t> render_tone(ToneSynth& synth, std::uint16_t duration_cs, int frequency,
                                      Continuity continuity) {
  synth.start_tone(duration_cs, frequency, continuity);
  std::vector<std::int16_t> samples(synth.samples_left());
  synth.render(samples);
  return samples;
}

std::vector<std::int16_t> render_stop(ToneSynth& synth) {
  synth.stop();
  std::vector<std::int16_t> samples(synth.samples_left());
  synth.render(samples);
  return samples;
}

}  // namespace speaker
