/*
 * Parses one line of a fact file from left to right with a single cursor. The kind name picks the
 * arguments to expect, and small readers for integers, strings and lists each take their piece and
 * leave the cursor just after it. A reader that fails records the column and message and returns
 * an empty optional, which its callers pass up until the recorded problem becomes the result.
 */
#include "store/fact_reader.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "store/fact_names.h"

namespace store {
namespace {

// Bytes of a name quoted in a report. A name runs to the next delimiter, so on a garbled line it
// could be the whole line.
constexpr std::size_t shown_name_limit = 40;

// A name from the file as it can safely go into a one-line report on a terminal.
std::string shown(std::string_view name) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < name.size() && i < shown_name_limit; ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\\' || c == '\'') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      // High half first: byte 0x1b is shown as \x1b.
      out += hex[c >> 4];
      out += hex[c & 0xf];
    }
  }
  if (name.size() > shown_name_limit) out += "...";
  return out;
}

// The bytes that stop a name. A blank is not one of them, so `db (` gives the name `db ` with its
// blank, which is an unknown kind.
bool ends_name(char c) { return c == '(' || c == ')' || c == ',' || c == ']'; }

// Why a line without a kind name holds no fact, for the lines that often cause it.
std::optional<std::string> why_no_fact(std::string_view line) {
  if (line.empty() || line == "\r") return "empty line";
  if (line.find_first_not_of(' ') == std::string_view::npos) return "line of blanks";
  if (line == "\x1a" || line == "\x1a\r") return "end-of-file byte on a line of its own";
  return std::nullopt;
}

class LineParser {
 public:
  explicit LineParser(std::string_view line) : line_(line) {}

  ParsedLine parse() {
    if (auto why = why_no_fact(line_)) return LineProblem{1, *why};
    auto kind = kind_name_here();
    if (!kind || !expect('(')) return *problem_;
    auto fact = arguments(*kind);
    if (!fact) return *problem_;
    return *fact;
  }

 private:
  std::optional<Fact> arguments(FactKind kind) {
    switch (kind) {
      case FactKind::db: return db();
      case FactKind::blank: return last(integer(), [](std::int16_t v) { return Blank{v}; });
      case FactKind::colors: return colors();
      case FactKind::duration: return last(integer(), [](std::int16_t v) { return Duration{v}; });
      case FactKind::notes: return last(list(), [](auto v) { return Notes{std::move(v)}; });
      case FactKind::factor: return last(integer(), [](std::int16_t v) { return Factor{v}; });
      case FactKind::octave: return last(integer(), [](std::int16_t v) { return Octave{v}; });
    }
    return std::nullopt;
  }

  std::optional<Fact> db() {
    auto cell = integer();
    if (!cell || !expect(',')) return std::nullopt;
    auto label = string();
    if (!label || !expect(',')) return std::nullopt;
    // The lambda runs before last() returns, so its references to the locals hold, and only once
    // the closing bracket is read, so the label is moved out at the very end.
    return last(integer(), [&](std::int16_t window) {
      return Db{*cell, std::move(*label), window};
    });
  }

  std::optional<Fact> colors() {
    auto item = item_here();
    if (!item || !expect(',')) return std::nullopt;
    return last(integer(), [&](std::int16_t attr) { return Colors{*item, attr}; });
  }

  // The last argument: it must be followed by ")" to make the fact.
  template <class Value, class Make>
  std::optional<Fact> last(std::optional<Value> value, Make make) {
    // The value was read while the argument was evaluated, so the cursor already stands just after
    // it.
    if (!value || !expect(')')) return std::nullopt;
    return Fact{make(std::move(*value))};
  }

  // Empty when the cursor is at a delimiter or at the end of the line; the callers report that
  // apart from an unknown name.
  std::string_view name_here() {
    std::size_t start = pos_;
    while (pos_ < line_.size() && !ends_name(line_[pos_])) ++pos_;
    return line_.substr(start, pos_ - start);
  }

  std::optional<FactKind> kind_name_here() {
    auto name = name_here();
    auto kind = find_kind(name);
    if (kind) return kind;
    if (name.empty()) return fail(0, "expected a fact kind");
    return fail(0, "unknown fact kind '" + shown(name) + "'");
  }

  std::optional<ColorItem> item_here() {
    std::size_t start = pos_;
    auto name = name_here();
    auto item = find_item(name);
    if (item) return item;
    if (name.empty()) return fail(start, "expected a colour item");
    return fail(start, "unknown colour item '" + shown(name) + "'");
  }

  // Blanks before the number are skipped, those after it are not: `blank( 5)` is read, `blank(5 )`
  // fails at the second blank.
  std::optional<std::int16_t> integer() {
    while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
    std::size_t start = pos_;
    bool negative = at('-');
    if (negative) ++pos_;
    if (!at_digit()) {
      return fail(pos_, negative ? "expected a digit after '-'" : "expected an integer");
    }
    // Grows to at most 32768 * 10 + 9 = 327689, which fits a 32-bit long however many digits
    // follow.
    long magnitude = 0;
    for (; at_digit(); ++pos_) {
      // Saturate: the digits still run to their end, the value is out of range either way.
      if (magnitude <= 32768) magnitude = magnitude * 10 + (line_[pos_] - '0');
    }
    // The negative side reaches one further: -32768 passes, 32768 does not.
    if (magnitude > (negative ? 32768 : 32767)) {
      return fail(start, "integer out of range -32768..32767");
    }
    return static_cast<std::int16_t>(negative ? -magnitude : magnitude);
  }

  std::optional<std::string> string() {
    // Kept so that an unclosed string is reported at its opening quote, not at the end of the
    // line.
    std::size_t open = pos_;
    if (!at('"')) return fail(pos_, "expected '\"' to open a string");
    std::string text;
    for (++pos_; pos_ < line_.size(); ++pos_) {
      char c = line_[pos_];
      if (c == '"') {
        ++pos_;
        return text;
      }
      if (c == '\0') return fail(pos_, "zero byte in a string");
      // escaped() leaves the cursor on the last byte it used and the loop steps past it, so an
      // escaped quote does not close the string.
      text += c == '\\' ? escaped() : c;
    }
    return fail(open, "unclosed string");
  }

  // At a backslash: the byte it stands for, stepping over the escaped byte when there is one.
  char escaped() {
    // A final backslash stands for itself; the loop then runs out of line and reports the string
    // as unclosed.
    if (pos_ + 1 >= line_.size()) return '\\';
    switch (line_[pos_ + 1]) {
      case 'n': ++pos_; return '\n';
      case '"': ++pos_; return '"';
      case '\\': ++pos_; return '\\';
      // An unknown escape keeps its backslash, and the next byte is read as usual: `\t` gives a
      // backslash and a t.
      default: return '\\';
    }
  }

  std::optional<std::vector<std::int16_t>> list() {
    if (!at('[')) return fail(pos_, "expected '[' to open a list");
    ++pos_;
    std::vector<std::int16_t> values;
    // Only `[]` is the empty list: `[ ]` and `[1,]` reach integer(), which refuses the bracket.
    if (at(']')) {
      ++pos_;
      return values;
    }
    for (;;) {
      auto value = integer();
      if (!value) return std::nullopt;
      values.push_back(*value);
      if (!at(',') && !at(']')) return fail(pos_, "expected ',' or ']'");
      // The check above proved that a byte is there. A comma is stepped over too, and another
      // integer must follow it.
      if (line_[pos_++] == ']') return values;
    }
  }

  bool expect(char c) {
    if (at(c)) {
      ++pos_;
      return true;
    }
    fail(pos_, std::string("expected '") + c + "'");
    return false;
  }

  bool at(char c) const { return pos_ < line_.size() && line_[pos_] == c; }
  bool at_digit() const { return pos_ < line_.size() && line_[pos_] >= '0' && line_[pos_] <= '9'; }

  // Records the problem at a byte offset; converts to any empty optional.
  struct Failed {
    template <class T>
    operator std::optional<T>() const {
      return std::nullopt;
    }
  };
  Failed fail(std::size_t offset, std::string message) {
    // A line has no length limit; a column past what an int holds is shown as its largest.
    auto column = std::min<std::size_t>(offset + 1, std::numeric_limits<int>::max());
    problem_ = LineProblem{static_cast<int>(column), std::move(message)};
    return {};
  }

  std::string_view line_;
  std::size_t pos_ = 0;
  // parse() reads this whenever a step comes back empty, so a reader must call fail(), or pass on
  // the failure of one that did, before it returns nullopt.
  std::optional<LineProblem> problem_;
};

}  // namespace

ParsedLine parse_fact_line(std::string_view line) { return LineParser(line).parse(); }

}  // namespace store
