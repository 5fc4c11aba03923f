/*
 * Draws reals from a clock-fed mixer or a fixed script, and rounds reals to integers.
 */
#include "common/random.h"

#include <chrono>

namespace common {

namespace {

unsigned long long splitmix64(unsigned long long& state) {
  unsigned long long z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

double TimeMixedRandom::random_real() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // The clock is folded into the state left by the previous draw, not put in its place.
  state_ ^= static_cast<unsigned long long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  // 53 random bits make a double uniform on [0, 1).
  return static_cast<double>(splitmix64(state_) >> 11) * 0x1.0p-53;
}

double ScriptedRandom::random_real() {
  if (values_.empty()) return 0.0;
  return values_[draws_++ % values_.size()];
}

// The cast cuts towards zero, so 2.4 becomes 2 and 2.5 becomes 3.
int round_to_int(double x) { return static_cast<int>(x + 0.5); }

}  // namespace common
