#pragma once

#include <cstddef>
#include <vector>

namespace common {

// The source of random reals in [0, 1) that the scrambles and the chirp draw from.
class Random {
 public:
  virtual ~Random() = default;
  virtual double random_real() = 0;
};

// The program's own generator: a 64-bit mixer fed with the time of day at every draw, so
// no two runs repeat and nothing needs seeding.
class TimeMixedRandom final : public Random {
 public:
  double random_real() override;

 private:
  unsigned long long state_ = 0x9E3779B97F4A7C15ull;
};

// Hands out a fixed sequence, for tests; it starts over when it runs out.
class ScriptedRandom final : public Random {
 public:
  explicit ScriptedRandom(std::vector<double> values) : values_(std::move(values)) {}
  double random_real() override;
  std::size_t draws() const { return draws_; }

 private:
  std::vector<double> values_;
  std::size_t draws_ = 0;
};

// The nearest integer of a non-negative real, halves rounded up.
int round_to_int(double x);

}  // namespace common
