// The sound setup's answer as a whole number.
#include <cstddef>

#include "setup/sound_setup.h"

namespace setup {

namespace {

constexpr long long most_negative = -32768;
constexpr long long most_positive = 32767;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_blanks(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

}  // namespace

// Blanks, an optional "-", one or more digits, blanks; nothing else. Only the space counts
// as a blank: a tab or a "+" is as foreign here as a letter.
std::optional<int> text_to_int(std::string_view text) {
  std::size_t at = skip_blanks(text, 0);
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  const std::size_t digits_start = at;
  long long magnitude = 0;
  for (; at < text.size() && is_digit(text[at]); ++at) {
    magnitude = magnitude * 10 + (text[at] - '0');
    // Past the range already: stop growing so a long run of digits cannot overflow.
    if (magnitude > most_positive + 1) magnitude = most_positive + 2;
  }
  if (at == digits_start) return std::nullopt;
  if (skip_blanks(text, at) != text.size()) return std::nullopt;
  const long long value = negative ? -magnitude : magnitude;
  if (value < most_negative || value > most_positive) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace setup
