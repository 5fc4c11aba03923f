/*
 * Runs samples through four filter sections in series, two high-pass and then two low-pass. The
 * constructor sets their coefficients; process() carries delay state from one sample to the next,
 * so samples must come in stream order, with reset() between unrelated runs.
 */
#include "speaker/speaker_cone.h"

#include <cmath>
#include <numbers>

#include "speaker/tone_synth.h"

namespace speaker {
namespace {

// The third-order Butterworth is (s + 1)(s^2 + s + 1): a first-order section and a
// second-order one with Q = 1. k is the pre-warped corner, tan(pi f / rate).
double prewarped(double corner_hz) {
  // At 48 kHz, 120 Hz gives about 0.00785 and 4300 Hz about 0.289.
  return std::tan(std::numbers::pi * corner_hz / static_cast<double>(sample_rate));
}

void first_order(double k, bool high, double& b0, double& b1, double& a1) {
  const double norm = 1.0 / (1.0 + k);
  b0 = high ? norm : k * norm;
  b1 = high ? -norm : k * norm;
  a1 = (k - 1.0) * norm;
}

void second_order(double k, bool high, double& b0, double& b1, double& b2, double& a1, double& a2) {
  const double norm = 1.0 / (1.0 + k + k * k);
  b0 = high ? norm : k * k * norm;
  // The double zero sits at DC for the high-pass, which blocks a constant input, and at half the
  // rate for the low-pass.
  b1 = high ? -2.0 * b0 : 2.0 * b0;
  b2 = b0;
  a1 = 2.0 * (k * k - 1.0) * norm;
  a2 = (1.0 - k + k * k) * norm;
}

// |H|^2 of a third-order Butterworth low-pass at w times its corner.
double butterworth_power(double w) { return 1.0 / (1.0 + w * w * w * w * w * w); }

}  // namespace

SpeakerCone::SpeakerCone() {
  const double high = prewarped(high_pass_hz);
  const double low = prewarped(low_pass_hz);
  Section& h1 = sections_[0];
  Section& h2 = sections_[1];
  Section& l1 = sections_[2];
  Section& l2 = sections_[3];
  first_order(high, true, h1.b0, h1.b1, h1.a1);
  second_order(high, true, h2.b0, h2.b1, h2.b2, h2.a1, h2.a2);
  first_order(low, false, l1.b0, l1.b1, l1.a1);
  second_order(low, false, l2.b0, l2.b1, l2.b2, l2.a1, l2.a2);
}

double SpeakerCone::Section::process(double x) {
  const double y = b0 * x + z1;
  // Needs z2 as the previous sample left it, so it must run before z2 is overwritten.
  z1 = b1 * x - a1 * y + z2;
  z2 = b2 * x - a2 * y;
  return y;
}

float SpeakerCone::process(float sample) {
  double value = sample;
  for (Section& section : sections_) value = section.process(value);
  return static_cast<float>(value);
}

void SpeakerCone::reset() {
  for (Section& section : sections_) section.z1 = section.z2 = 0.0;
}

double SpeakerCone::model_gain(double frequency) {
  // The high-pass is the low-pass with its ratio inverted: at 120 Hz the first factor is 1/2 and
  // the gain about 0.707.
  return std::sqrt(butterworth_power(high_pass_hz / frequency) *
                   butterworth_power(frequency / low_pass_hz));
}

}  // namespace speaker
