#include "speaker/tone_synth.h"

#include <algorithm>
#include <cmath>

#include "console/pc_timer.h"

namespace speaker {
namespace {

std::int16_t to_sample(float value) {
  const float scaled = std::clamp(value * amplitude, -32'767.0f, 32'767.0f);
  return static_cast<std::int16_t>(std::lround(scaled));
}

}  // namespace

void ToneSynth::start_tone(std::uint16_t duration_cs, int frequency, Continuity continuity) {
  if (continuity == Continuity::fresh) restart();
  left_ = tone_samples(duration_cs);
  if (left_ == 0) return;  // nothing sounds, and the wave goes on as it was
  const double fraction_left = half_period_ > 0.0 ? (next_edge_ - position_) / half_period_ : 1.0;
  position_ = 0;
  fades_ = false;
  const double pitch = console::sounds_at_all(frequency) ? console::pc_timer_pitch(frequency) : 0.0;
  // Nothing of a square above half the rate lies below it.
  if (pitch == 0.0 || pitch >= sample_rate / 2.0) {
    stop_wave();
    sound_end_ = 0;
    return;
  }
  half_period_ = sample_rate / (2.0 * pitch);
  if (duration_cs < shortest_tone) {
    stop_wave();
    start_wave();
    // Output runs `reach` late and an edge rings `reach` on: ending the burst this early leaves
    // nothing of the tick for the tone after it, and no step when nothing comes after.
    sound_end_ = tick_samples - 2 * reach;
    fades_ = true;
    return;
  }
  if (level_ == 0.0f) {
    start_wave();
  } else {
    next_edge_ = fraction_left * half_period_;
  }
  sound_end_ = left_;
}

std::size_t ToneSynth::render(std::span<std::int16_t> out) {
  const std::size_t count = std::min(out.size(), left_);
  if (count == 0) return 0;
  scratch_.assign(count + carry_.size(), 0.0f);
  std::copy(carry_.begin(), carry_.end(), scratch_.begin());
  const std::size_t end = position_ + count;
  sound_edges(scratch_, end);
  std::transform(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(count),
                 out.begin(), to_sample);
  std::copy(scratch_.end() - static_cast<std::ptrdiff_t>(carry_.size()), scratch_.end(),
            carry_.begin());
  position_ = end;
  left_ -= count;
  return count;
}

void ToneSynth::restart() {
  carry_.fill(0.0f);
  level_ = 0.0f;
  half_period_ = 0.0;
  next_edge_ = 0.0;
  position_ = 0;
}

void ToneSynth::stop_wave() {
  if (level_ == 0.0f) return;
  add_step(carry_, 0.0, -level_);
  level_ = 0.0f;
}

// A new wave starts high, at the beginning of a cycle.
void ToneSynth::start_wave() {
  level_ = 1.0f;
  next_edge_ = half_period_;
  add_step(carry_, 0.0, 1.0f);
}

// The buffer starts reach samples before position_; `at` counts from the tone's start.
void ToneSynth::add_step(std::span<float> buffer, double at, float height) const {
  const double offset = static_cast<double>(position_) - reach;
  const auto first = static_cast<std::ptrdiff_t>(std::floor(at - offset)) - reach + 1;
  for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(first, 0);
       i < first + 2 * reach && i < std::ssize(buffer); ++i) {
    const double time = offset + static_cast<double>(i);
    buffer[static_cast<std::size_t>(i)] += height * gain(time) * residual_.at(time - at);
  }
}

void ToneSynth::fill_level(std::span<float> buffer, std::size_t from, std::size_t to) const {
  for (std::size_t p = from; p < to; ++p) {
    buffer[p - position_ + reach] += level_ * gain(static_cast<double>(p));
  }
}

// A tick fades out over its last millisecond; every other tone plays at full level.
float ToneSynth::gain(double position) const {
  if (!fades_) return 1.0f;
  const auto end = static_cast<double>(sound_end_);
  const double fade_start = end - static_cast<double>(tick_fade_samples);
  if (position < fade_start) return 1.0f;
  if (position >= end) return 0.0f;
  return static_cast<float>((end - position) / static_cast<double>(tick_fade_samples));
}

// The wave's level and edges up to `end` or where the wave stops; returns where it got to.
std::size_t ToneSynth::sound_edges(std::span<float> buffer, std::size_t end) {
  const std::size_t stop = std::min(end, sound_end_);
  std::size_t p = position_;
  if (level_ == 0.0f) return p;
  while (next_edge_ < static_cast<double>(stop)) {
    const auto edge_sample = static_cast<std::size_t>(std::ceil(next_edge_));
    fill_level(buffer, p, edge_sample);
    add_step(buffer, next_edge_, -2.0f * level_);
    level_ = -level_;
    p = edge_sample;
    next_edge_ += half_period_;
  }
  fill_level(buffer, p, stop);
  if (fades_ && stop == sound_end_) level_ = 0.0f;  // the tick has faded out
  return stop;
}

std::vector<std::int16_t> render_tone(ToneSynth& synth, std::uint16_t duration_cs, int frequency,
                                      Continuity continuity) {
  synth.start_tone(duration_cs, frequency, continuity);
  std::vector<std::int16_t> samples(synth.samples_left());
  synth.render(samples);
  return samples;
}

}  // namespace speaker
