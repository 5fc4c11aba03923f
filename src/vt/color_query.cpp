/*
 * Writes the start-up questions for a terminal and judges its reply about 24-bit colour. The query
 * sets one fixed foreground and requests the pen back; the reply check splits the returned SGR
 * parameters and looks for that same colour, so both sides must keep using the one constant. No
 * state is held between calls.
 */
#include "vt/color_query.h"

#include <array>
#include <optional>
#include <vector>

#include "vt/sgr_colors.h"

namespace vt {
namespace {

// Unlikely to be any terminal's default foreground, so a terminal that ignores SGR 38;2 and
// reports its pen cannot show it by chance.
constexpr std::array<int, 3> asked = {10, 20, 30};

// The parts are views into text, which must outlive them. Empty fields are kept: "38:2::10:20:30"
// gives six parts, the third empty.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Three digits at most, so n stays within 999 and cannot overflow; an empty field is no number,
// not 0.
std::optional<int> number(std::string_view digits) {
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool is_asked(std::string_view r, std::string_view g, std::string_view b) {
  return number(r) == asked[0] && number(g) == asked[1] && number(b) == asked[2];
}

// 38;2;r;g;b, 38:2:r:g:b, or 38:2:space:r:g:b with the colour space id (empty, from xterm).
bool sgr_holds_asked(std::string_view sgr) {
  const std::vector<std::string_view> params = split(sgr, ';');
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::vector<std::string_view> sub = split(params[i], ':');
    if (sub.size() == 1 && sub[0] == "38" && i + 4 < params.size() && params[i + 1] == "2" &&
        is_asked(params[i + 2], params[i + 3], params[i + 4])) {
      return true;
    }
    if (sub.size() >= 5 && sub.size() <= 6 && sub[0] == "38" && sub[1] == "2") {
      // Counted from the end, red is at index 2 of five parts and 3 of six, which steps over the
      // colour space id.
      const std::size_t r = sub.size() - 3;
      if (is_asked(sub[r], sub[r + 1], sub[r + 2])) return true;
    }
  }
  return false;
}

}  // namespace

bool color_depth_settled(std::string_view term, std::string_view colorterm) {
  const ColorMode mode = color_mode_for(term, colorterm);
  return mode == ColorMode::truecolor || mode == ColorMode::linux_console;
}

std::string start_query(Colors colors) {
  std::string out = "\x1b[?u\x1b[?2026$p";
  if (colors == Colors::ask) {
    // The pen is reset only after the DECRQSS request, or the reply would no longer hold the
    // colour.
    out += "\x1b[38;2;" + std::to_string(asked[0]) + ";" + std::to_string(asked[1]) + ";" +
           std::to_string(asked[2]) + "m\x1bP$qm\x1b\\\x1b[0m\x1b[>c\x1b[>0q";
  }
  return out + "\x1b[c";
}

bool answer_shows_truecolor(std::string_view control_string) {
  constexpr std::string_view valid = "1$r";
  // Passing both tests means at least four characters, since the prefix does not end in 'm', so
  // the length below cannot wrap.
  if (!control_string.starts_with(valid) || !control_string.ends_with('m')) return false;
  return sgr_holds_asked(
      control_string.substr(valid.size(), control_string.size() - valid.size() - 1));
}

}  // namespace vt
