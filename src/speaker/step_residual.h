#pragma once

#include <array>

namespace speaker {

// What a band-limited unit step differs by from the ideal one. Adding it around every edge of
// a square wave keeps the harmonics above half the sample rate from folding back as audible
// tones that are not in the music.
class StepResidual {
 public:
  // Samples on each side of an edge that the residual reaches.
  static constexpr int half_width = 16;

  StepResidual();

  // x is the sample's time minus the edge's time, in samples; zero for |x| >= half_width.
  float at(double x) const;

 private:
  static constexpr int phases = 64;
  static constexpr int points = 2 * half_width * phases + 1;
  std::array<float, points> step_{};  // the band-limited step itself, from -half_width
};

}  // namespace speaker
