#pragma once

#include <cstdint>

namespace common {

// The program computes on 16-bit signed integers: a wider result keeps its low 16 bits,
// so 5 × 7000 is -30536. C++20 defines the narrowing conversion as modular.
constexpr std::int16_t wrap16(long long value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

}  // namespace common
