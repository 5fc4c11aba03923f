#include "vt/terminal_replies.h"

#include <array>

namespace vt {
namespace {

// An answer whose end is not within this many bytes is not one of ours: its bytes are keys.
// Only the first bytes are judged, so where the reads split them cannot change the verdict.
constexpr std::size_t longest_answer = 512;

enum class Kind {
  none,        // no answer here: the ESC is a key's
  maybe,       // an answer or a key: the next bytes, or the Esc wait, tell
  incomplete,  // an answer whose rest is still to come
  whole,       // an answer, `length` bytes long
};

struct Match {
  Kind kind;
  std::size_t length = 0;
};

// DECRQSS (1$r valid, 0$r not), XTGETTCAP (1+r, 0+r) and XTVERSION (>|) answers. Alt+P is
// ESC P, so only a start that no typing makes counts: a digit or > right after it, and then
// nothing but what these answers hold.
constexpr std::array<std::string_view, 5> control_string_starts = {"1$r", "0$r", "1+r", "0+r",
                                                                   ">|"};

Match control_string(std::string_view in) {
  if (in.size() < 3) return {Kind::maybe};
  const std::string_view body = in.substr(2);
  for (const std::string_view start : control_string_starts) {
    if (body.size() < start.size()) {
      if (start.starts_with(body)) return {Kind::incomplete};
      continue;
    }
    if (!body.starts_with(start)) continue;
    const std::size_t end = in.substr(0, longest_answer).find("\x1b\\", 2 + start.size());
    if (end != std::string_view::npos) return {Kind::whole, end + 2};
    return in.size() >= longest_answer ? Match{Kind::none} : Match{Kind::incomplete};
  }
  return {Kind::none};
}

// CSI ? or CSI > with digits and semicolons, and a final that answers: c (device
// attributes), $ y (a mode's state, from ? only), u (kitty keyboard flags, from ? only).
Match csi_answer(std::string_view in) {
  if (in.size() < 3) return {Kind::maybe};
  const char marker = in[2];
  if (marker != '?' && marker != '>') return {Kind::none};
  const std::string_view judged = in.substr(0, longest_answer);
  std::size_t i = 3;
  while (i < judged.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) ++i;
  if (i == longest_answer) return {Kind::none};
  if (i == in.size()) return {Kind::incomplete};
  if (in[i] == 'c') return {Kind::whole, i + 1};
  if (marker != '?') return {Kind::none};
  if (in[i] == 'u') return {Kind::whole, i + 1};
  if (in[i] != '$') return {Kind::none};
  if (i + 1 == in.size()) return {Kind::incomplete};
  return in[i + 1] == 'y' ? Match{Kind::whole, i + 2} : Match{Kind::none};
}

// `in` starts with ESC.
Match answer_at(std::string_view in) {
  if (in.size() < 2) return {Kind::maybe};
  if (in[1] == 'P') return control_string(in);
  if (in[1] == '[') return csi_answer(in);
  return {Kind::none};
}

// "2026;2" -> 2; nothing for another mode.
std::optional<int> sync_state(std::string_view parameters) {
  constexpr std::string_view mode = "2026;";
  if (!parameters.starts_with(mode) || parameters.size() != mode.size() + 1) return std::nullopt;
  const char state = parameters.back();
  if (state < '0' || state > '4') return std::nullopt;
  return state - '0';
}

}  // namespace

// `answer` is whole, from its ESC.
void TerminalReplies::take(std::string_view answer) {
  ++answer_count_;
  if (answer[1] == 'P') {
    const std::string_view body = answer.substr(2, answer.size() - 4);
    if (body.starts_with(">|")) {
      answers_.version = std::string(body.substr(2));
    } else if (body[1] == '$') {
      answers_.pen = std::string(body);
    }
    return;
  }
  const char marker = answer[2];
  const char final_byte = answer.back();
  const std::string_view parameters =
      answer.substr(3, answer.size() - 3 - (final_byte == 'y' ? 2 : 1));
  if (final_byte == 'u') {
    answers_.kitty_keyboard = true;
  } else if (final_byte == 'y') {
    if (const auto state = sync_state(parameters)) answers_.sync_updates = state;
  } else if (marker == '>') {
    answers_.secondary = std::string(parameters);
  } else {
    answers_.primary = std::string(parameters);
  }
}

std::string TerminalReplies::feed(std::string_view bytes) {
  held_.append(bytes);
  std::string keys;
  std::size_t at = 0;
  while (at < held_.size()) {
    const std::size_t esc = expecting_ ? held_.find('\x1b', at) : std::string::npos;
    if (esc == std::string::npos) {
      keys.append(held_, at);
      at = held_.size();
      break;
    }
    keys.append(held_, at, esc - at);
    at = esc;
    const Match match = answer_at(std::string_view(held_).substr(at));
    if (match.kind == Kind::maybe || match.kind == Kind::incomplete) break;
    if (match.kind == Kind::none) {
      keys += held_[at++];
      continue;
    }
    take(std::string_view(held_).substr(at, match.length));
    at += match.length;
  }
  held_.erase(0, at);
  return keys;
}

bool TerminalReplies::pending() const {
  return !held_.empty() && answer_at(held_).kind == Kind::maybe;
}

std::string TerminalReplies::esc_timeout() {
  if (!pending()) return {};
  std::string keys = std::move(held_);
  held_.clear();
  return keys;
}

}  // namespace vt
