#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

// What the terminal said of itself, each answer as it came, without its introducer and end.
struct TerminalAnswers {
  std::optional<std::string> primary;    // DA1: "64;1;2;6;9;15;16;17;18;21;22;28" from xterm
  std::optional<std::string> secondary;  // DA2 (CSI > ... c): "41;379;0" from xterm
  std::optional<std::string> version;    // XTVERSION (DCS > | ... ST): "XTerm(379)"
  std::optional<std::string> pen;        // DECRQSS (DCS ... ST): "1$r0;38:2::10:20:30m"
  std::optional<int> sync_updates;       // DECRQM ?2026's state: 0 not known ... 4
  bool kitty_keyboard = false;           // CSI ? flags u: the kitty keyboard protocol

  // DA1 came: the questions asked before it are answered.
  bool primary_attributes() const { return primary.has_value(); }
};

// Keeps the terminal's answers out of the keys. Once a query is out, the input may hold its
// answers (control strings ESC P ... ESC \, and CSI ? ... c, CSI > ... c, CSI ? ... $ y,
// CSI ? ... u), with keys typed before, between and after them, split across reads anywhere,
// in any order, and late: no key starts like any of them, so the watch stays on for good.
class TerminalReplies {
 public:
  // A query went out.
  void expect() { expecting_ = true; }

  // The bytes that are keys, in the order they came, answers taken out. Bytes that may be
  // the start of an answer wait for the next feed.
  std::string feed(std::string_view bytes);
  // The Esc wait passed with nothing more: what waits is keys after all (the Esc key, Alt+[,
  // Alt+P), unless it is plainly an answer, whose rest is still to come.
  std::string esc_timeout();
  // Bytes wait on the Esc wait.
  bool pending() const;

  const TerminalAnswers& answers() const { return answers_; }
  // How many answers came, to tell whether there is news.
  int answer_count() const { return answer_count_; }

 private:
  void take(std::string_view answer);

  bool expecting_ = false;
  std::string held_;
  TerminalAnswers answers_;
  int answer_count_ = 0;
};

}  // namespace vt
