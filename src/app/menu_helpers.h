#pragma once

#include <span>
#include <string_view>

namespace app {

// The length of the longest string, 0 for none.
int longest_length(std::span<const std::string_view> items);

// Only a-z and A-Z change case; every other byte stays as it is.
unsigned char upper_case(unsigned char c);
unsigned char lower_case(unsigned char c);

// Foreground and background swapped, intensity kept, blink dropped: the menu's highlight bar.
int reverse_attr(int attr);

}  // namespace app
