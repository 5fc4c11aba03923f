#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// Measurements on synthesized samples, kept free of the synthesizer's own code.
namespace speaker_test {

// Pitch from the first and last rising zero crossings, each placed between its two samples.
// A crossing counts only after the signal was well below zero, so the ringing of an edge
// around silence is not taken for a cycle.
inline double pitch_from_zero_crossings(const std::vector<std::int16_t>& s, double rate) {
  constexpr int kHysteresis = 1000;
  double first = -1.0, last = -1.0;
  int crossings = 0;
  bool armed = false;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] < -kHysteresis) armed = true;
    if (armed && s[i - 1] < 0 && s[i] >= 0) {
      const double at = static_cast<double>(i - 1) +
                        static_cast<double>(-s[i - 1]) / static_cast<double>(s[i] - s[i - 1]);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
      armed = false;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * rate / (last - first);
}

// Amplitude of the component at this frequency: Goertzel over the whole signal under a Hann
// window, so that a strong component nearby does not leak into a weak one.
inline double amplitude_at(const std::vector<std::int16_t>& s, double frequency, double rate) {
  const double w = 2.0 * std::numbers::pi * frequency / rate;
  const double n = static_cast<double>(s.size());
  double re = 0.0, im = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i);
    const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t / n);
    re += hann * s[i] * std::cos(w * t);
    im -= hann * s[i] * std::sin(w * t);
  }
  return 4.0 * std::hypot(re, im) / n;
}

// The same without a window, for a short sound that starts and ends in silence.
inline double plain_amplitude_at(const std::vector<std::int16_t>& s, double frequency,
                                 double rate) {
  const double w = 2.0 * std::numbers::pi * frequency / rate;
  double re = 0.0, im = 0.0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    re += s[i] * std::cos(w * static_cast<double>(i));
    im -= s[i] * std::sin(w * static_cast<double>(i));
  }
  return 2.0 * std::hypot(re, im) / static_cast<double>(s.size());
}

inline double rms(const std::vector<std::int16_t>& s) {
  double sum = 0.0;
  for (const std::int16_t x : s) sum += static_cast<double>(x) * x;
  return std::sqrt(sum / static_cast<double>(s.size()));
}

inline int peak(const std::vector<std::int16_t>& s) {
  int p = 0;
  for (const std::int16_t x : s) p = std::max(p, std::abs(static_cast<int>(x)));
  return p;
}

// Where a signal folds a component above half the sample rate down to.
inline double folded(double frequency, double rate) {
  const double f = std::fmod(frequency, rate);
  return f > rate / 2.0 ? rate - f : f;
}

}  // namespace speaker_test
