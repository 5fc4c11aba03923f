/*
 * Works out from the answers a terminal gave to queries which terminal it is, and from that the
 * colour mode to draw in. known_terminal tries the version text first, then the DA2 numbers
 * against a table, and last the DA1 answer together with TERM. answered_color_mode asks it only
 * when neither the environment nor the pen answer has settled the depth. keeps_sync_updates stands
 * apart and reads just the ?2026 state.
 */
#include "vt/terminal_identity.h"

#include <charconv>
#include <vector>

#include "vt/color_query.h"

namespace vt {
namespace {

// "41;379;0" -> {41, 379, 0}; an empty field is 0, a field that is no number ends the list.
std::vector<int> numbers(std::string_view parameters) {
  std::vector<int> out;
  const char* at = parameters.data();
  const char* const end = at + parameters.size();
  while (at <= end) {
    int n = 0;
    const auto [next, error] = std::from_chars(at, end, n);
    // Without digits from_chars leaves next at the start, so an empty field falls through and adds
    // the 0 set above; a number too large for int moves next on and ends the list unadded. "41;"
    // gives {41, 0}: the last pass starts with at equal to end.
    if (error != std::errc{} && next != at) return out;
    out.push_back(n);
    if (next == end || *next != ';') return out;
    at = next + 1;
  }
  return out;
}

// The terminal type (DA2's first number) and version (its second) that name a terminal.
struct ByAttributes {
  int type;
  std::optional<int> version;
  std::optional<int> third;
  KnownTerminal terminal;
};

// clang-format off
constexpr ByAttributes by_secondary[] = {
    {0,  136,          0,            {"PuTTY", ColorMode::truecolor}},
    {0,  std::nullopt, 1,            {"alacritty", ColorMode::truecolor}},
    {24, std::nullopt, std::nullopt, {"mlterm", ColorMode::palette256}},
    {61, std::nullopt, std::nullopt, {"terminology", ColorMode::palette256}},
    {64, 0,            0,            {"zutty", ColorMode::truecolor}},
    {65, std::nullopt, std::nullopt, {"VTE", ColorMode::truecolor}},
    {85, std::nullopt, std::nullopt, {"rxvt-unicode", ColorMode::truecolor}},
};

struct ByVersion {
  std::string_view starts;
  KnownTerminal terminal;
};

constexpr ByVersion by_version[] = {
    {"Konsole", {"Konsole", ColorMode::truecolor}},
    {"terminology", {"terminology", ColorMode::palette256}},
};
// clang-format on

bool matches(const ByAttributes& known, const std::vector<int>& n) {
  // A number the terminal left out counts as 0, so "0;136" still matches an entry that wants 0 as
  // its third.
  const auto at = [&n](std::size_t i) { return i < n.size() ? n[i] : 0; };
  return at(0) == known.type && (!known.version || at(1) == *known.version) &&
         (!known.third || at(2) == *known.third);
}

}  // namespace

std::optional<KnownTerminal> known_terminal(const TerminalAnswers& answers, std::string_view term) {
  if (answers.version) {
    for (const ByVersion& known : by_version) {
      if (answers.version->starts_with(known.starts)) return known.terminal;
    }
  }
  if (answers.secondary) {
    const std::vector<int> n = numbers(*answers.secondary);
    for (const ByAttributes& known : by_secondary) {
      if (matches(known, n)) return known.terminal;
    }
    // A DA2 answer that fits no entry ends the search, so the st rule below is reached only
    // without one.
    return std::nullopt;
  }
  // st answers DA1 only, as a VT102; its terminal types start st.
  if (answers.primary == "6" && !answers.version && (term == "st" || term.starts_with("st-"))) {
    return KnownTerminal{"st", ColorMode::truecolor};
  }
  return std::nullopt;
}

ColorMode answered_color_mode(ColorMode from_environment, const TerminalAnswers& answers,
                              std::string_view term) {
  if (from_environment == ColorMode::truecolor || from_environment == ColorMode::linux_console) {
    return from_environment;
  }
  // The pen answer comes before the table: one that shows 24-bit colour wins even over an entry
  // marked palette256.
  if (answers.pen && answer_shows_truecolor(*answers.pen)) return ColorMode::truecolor;
  if (const auto known = known_terminal(answers, term)) return known->draws;
  return from_environment;
}

bool keeps_sync_updates(const TerminalAnswers& answers) {
  return !answers.sync_updates || (*answers.sync_updates != 0 && *answers.sync_updates != 4);
}

}  // namespace vt
