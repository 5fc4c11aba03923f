#include "vt/terminal_replies.h"

namespace vt {
namespace {

// An answer whose end is not within this many bytes is not one of ours: its bytes are keys.
// Only the first bytes are judged, so where the reads split them cannot change the verdict.
constexpr std::size_t longest_answer = 512;

enum class Kind {
  none,        // no answer here: the ESC is a key's
  maybe,       // an answer or a key: the next bytes, or the Esc wait, tell
  incomplete,  // an answer whose rest is still to come
  control,     // a control string (ESC P ... ESC \)
  attributes,  // the device attributes (CSI ? ... c)
};

struct Match {
  Kind kind;
  std::size_t length = 0;
};

// DECRQSS and XTGETTCAP answers start ESC P 0 or ESC P 1; no key does.
Match control_string(std::string_view in) {
  if (in.size() < 3) return {Kind::maybe};
  if (in[2] != '0' && in[2] != '1') return {Kind::none};
  const std::size_t end = in.substr(0, longest_answer).find("\x1b\\", 3);
  if (end != std::string_view::npos) return {Kind::control, end + 2};
  return in.size() >= longest_answer ? Match{Kind::none} : Match{Kind::incomplete};
}

// CSI ? digits and semicolons c. No key starts CSI ?.
Match device_attributes(std::string_view in) {
  if (in.size() < 3) return {Kind::maybe};
  if (in[2] != '?') return {Kind::none};
  const std::string_view judged = in.substr(0, longest_answer);
  std::size_t i = 3;
  while (i < judged.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) ++i;
  if (i == longest_answer) return {Kind::none};
  if (i == in.size()) return {Kind::incomplete};
  return in[i] == 'c' ? Match{Kind::attributes, i + 1} : Match{Kind::none};
}

// `in` starts with ESC.
Match answer_at(std::string_view in) {
  if (in.size() < 2) return {Kind::maybe};
  if (in[1] == 'P') return control_string(in);
  if (in[1] == '[') return device_attributes(in);
  return {Kind::none};
}

}  // namespace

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
    if (match.kind == Kind::control) {
      control_string_ = held_.substr(at + 2, match.length - 4);
    } else {
      expecting_ = false;
    }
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
