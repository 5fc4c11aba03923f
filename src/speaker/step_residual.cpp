#include "speaker/step_residual.h"

#include <cmath>
#include <numbers>

namespace speaker {
namespace {

// Cut-off as a fraction of the sample rate: 19.5 kHz at 48 kHz leaves the whole stop band of
// the short window above the point where folded components would still be audible.
constexpr double cutoff = 19'500.0 / 48'000.0;

// Windowed-sinc low-pass impulse response at u samples from the edge.
double impulse(double u, double half_width) {
  const double x = 2.0 * cutoff * u;
  const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  const double w = (u + half_width) / (2.0 * half_width);  // 0..1 across the window
  const double blackman = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * w) +
                          0.08 * std::cos(4.0 * std::numbers::pi * w);
  return 2.0 * cutoff * sinc * blackman;
}

}  // namespace

// The step is the running integral of the impulse response, scaled to end at exactly 1.
StepResidual::StepResidual() {
  constexpr int substeps = 16;
  constexpr double half = half_width;
  const double dx = 1.0 / (phases * substeps);
  std::array<double, points> sums{};
  double sum = 0.0;
  for (int i = 1; i < points; ++i) {
    for (int s = 0; s < substeps; ++s) {
      const double u = -half + ((i - 1) * substeps + s) * dx;
      sum += 0.5 * (impulse(u, half) + impulse(u + dx, half)) * dx;
    }
    sums[i] = sum;
  }
  for (int i = 0; i < points; ++i) step_[i] = static_cast<float>(sums[i] / sum);
}

float StepResidual::at(double x) const {
  if (x <= -half_width || x >= half_width) return 0.0f;
  const double position = (x + half_width) * phases;
  const int i = static_cast<int>(position);
  const float frac = static_cast<float>(position - i);
  const float step = i + 1 < points ? step_[i] + frac * (step_[i + 1] - step_[i]) : 1.0f;
  return x >= 0.0 ? step - 1.0f : step;
}

}  // namespace speaker
