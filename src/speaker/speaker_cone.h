#pragma once

#include <array>

namespace speaker {

// Whether the samples go through the model of the PC's loudspeaker or are the raw square wave.
enum class Cone { on, off };

// The PC's small cone behind its driver: a third-order Butterworth high-pass at 120 Hz and a
// third-order Butterworth low-pass at 4300 Hz, each made digital by the bilinear transform at
// the stream's rate with the corner pre-warped, so the corners sit where the analogue ones do.
class SpeakerCone {
 public:
  static constexpr double high_pass_hz = 120.0;
  static constexpr double low_pass_hz = 4'300.0;

  SpeakerCone();

  float process(float sample);
  void reset();

  // The analogue model's gain at this frequency, for checking the digital one against.
  static double model_gain(double frequency);

 private:
  // One section, first or second order (b2 = a2 = 0), in transposed direct form II.
  struct Section {
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;
    double process(double x);
  };
  std::array<Section, 4> sections_;
};

}  // namespace speaker
