#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

// Keeps the terminal's answers to a query out of the keys. Once a query is out, the input may
// hold its answers (control strings ESC P ... ESC \, and the device attributes CSI ? ... c),
// with keys typed before, between and after them, split across reads anywhere, and late.
// Terminals answer in the order asked and the device attributes are asked last, so their
// answer is the last one: from then on every byte is a key again. A terminal that never
// answers leaves the watch on, which costs nothing but a look at each ESC.
class TerminalReplies {
 public:
  // A query went out.
  void expect() { expecting_ = true; }
  bool expecting() const { return expecting_; }

  // The bytes that are keys, in the order they came, answers taken out. Bytes that may be
  // the start of an answer wait for the next feed.
  std::string feed(std::string_view bytes);
  // The Esc wait passed with nothing more: what waits is keys after all (the Esc key, Alt+[,
  // Alt+P), unless it is plainly an answer, whose rest is still to come.
  std::string esc_timeout();
  // Bytes wait on the Esc wait.
  bool pending() const;

  // The last control string answered, without ESC P and ST.
  const std::optional<std::string>& control_string() const { return control_string_; }

 private:
  bool expecting_ = false;
  std::string held_;
  std::optional<std::string> control_string_;
};

}  // namespace vt
