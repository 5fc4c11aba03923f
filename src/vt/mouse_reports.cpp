#include "vt/mouse_reports.h"

#include <array>
#include <charconv>

namespace vt::term_mouse {
namespace {

// The button code: the button in bits 0-1 (3 is a release in older forms), Shift, Alt and
// Ctrl in 4, 8 and 16 (a press all the same), motion in 32, the wheel from 64 and further
// buttons from 128.
constexpr int modifier_bits = 4 | 8 | 16;
constexpr int primary_button = 0;

// "b;x;y" as three numbers, nothing else.
std::optional<std::array<int, 3>> three_numbers(std::string_view text) {
  std::array<int, 3> numbers{};
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) {
      if (at == end || *at != ';') return std::nullopt;
      ++at;
    }
    const auto [next, error] = std::from_chars(at, end, numbers[i]);
    if (error != std::errc{} || next == at) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  return numbers;
}

}  // namespace

std::optional<TerminalCell> sgr_press(std::string_view parameters, char final_byte) {
  if (final_byte != 'M' || !parameters.starts_with('<')) return std::nullopt;
  const auto numbers = three_numbers(parameters.substr(1));
  if (!numbers) return std::nullopt;
  const auto [button, x, y] = *numbers;
  if (button < 0 || (button & ~modifier_bits) != primary_button) return std::nullopt;
  if (x < 1 || y < 1) return std::nullopt;
  return TerminalCell{y - 1, x - 1};
}

std::optional<TerminalCell> x10_press(std::string_view report_bytes) {
  if (report_bytes.size() != x10_report_bytes) return std::nullopt;
  constexpr int offset = 32;
  const int button = static_cast<unsigned char>(report_bytes[0]) - offset;
  const int x = static_cast<unsigned char>(report_bytes[1]) - offset;
  const int y = static_cast<unsigned char>(report_bytes[2]) - offset;
  if (button < 0 || (button & ~modifier_bits) != primary_button) return std::nullopt;
  if (x < 1 || y < 1) return std::nullopt;
  return TerminalCell{y - 1, x - 1};
}

}  // namespace vt::term_mouse
