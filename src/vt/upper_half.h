#pragma once

#include <array>

namespace vt {

// A single-byte character set's upper half: the character of each byte 0x80-0xFF, 0 where
// the set has none.
using UpperHalf = std::array<char32_t, 128>;

}  // namespace vt
