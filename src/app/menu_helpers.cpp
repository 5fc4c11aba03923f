/*
 * Small helpers for the menus: measuring item texts, changing ASCII case and swapping the colours
 * of a screen attribute.
 */
#include "app/menu_helpers.h"

#include <algorithm>

namespace app {

int longest_length(std::span<const std::string_view> items) {
  int longest = 0;
  for (std::string_view item : items) longest = std::max(longest, static_cast<int>(item.size()));
  return longest;
}

unsigned char upper_case(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

unsigned char lower_case(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Bit 0x80 falls out through the masks: 0x9E becomes 0x69.
int reverse_attr(int attr) { return ((attr & 0x07) << 4) + ((attr & 0x70) >> 4) + (attr & 0x08); }

}  // namespace app
