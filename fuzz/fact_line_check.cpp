/*
 * Checks the fact reader and writer against each other on arbitrary bytes. The input is split at
 * line feeds and each line is parsed: a fact must survive being written and read again, a problem
 * must carry a message and a column that fits the line. After that the whole text is loaded into a
 * store as one file, and the result must agree with parsing its lines one by one. The first
 * failure ends the check and its description is returned; an empty optional means that everything
 * held.
 */
#include <string_view>
#include <variant>

#include "check.h"
#include "store/fact_file.h"
#include "store/fact_reader.h"
#include "store/fact_writer.h"

namespace fuzz_checks {
namespace {

// The view borrows the input's bytes and has no terminating zero, so it must not outlive them.
std::string_view as_text(Bytes input) {
  return {reinterpret_cast<const char*>(input.data()), input.size()};
}

// The writer's line for a fact, without its line feed.
std::string written(const store::Fact& fact) {
  std::string line;
  store::append_fact_line(line, fact);
  // Drops the last character whatever it is, so this relies on `append_fact_line` ending its line
  // with a line feed.
  line.pop_back();
  return line;
}

std::optional<std::string> check_valid(const store::Fact& fact) {
  const std::string text = written(fact);
  if (text.find('\n') != std::string::npos) return "written line holds a line feed: " + text;
  const store::ParsedLine again = store::parse_fact_line(text);
  const auto* reread = std::get_if<store::Fact>(&again);
  if (!reread) {
    return "written line does not read back: " + text + " (" +
           std::get<store::LineProblem>(again).message + ")";
  }
  if (!(*reread == fact)) return "written line reads back as another fact: " + text;
  // Compares the text as well as the fact, which catches a difference in spelling that fact
  // equality would let through.
  if (written(*reread) != text) return "writing is not stable: " + text;
  return std::nullopt;
}

std::optional<std::string> check_invalid(std::string_view line, const store::LineProblem& problem) {
  if (problem.message.empty()) return "error without a message";
  // Columns count from 1 and may point just past the end: a line of 4 bytes allows 1 to 5, an
  // empty one only 1. Testing for less than 1 first keeps a negative column from turning into a
  // huge unsigned number.
  if (problem.column < 1 || static_cast<std::size_t>(problem.column) > line.size() + 1) {
    return "error column " + std::to_string(problem.column) + " outside a line of " +
           std::to_string(line.size()) + " bytes";
  }
  return std::nullopt;
}

std::optional<std::string> check_line(std::string_view line) {
  const store::ParsedLine parsed = store::parse_fact_line(line);
  if (const auto* fact = std::get_if<store::Fact>(&parsed)) return check_valid(*fact);
  return check_invalid(line, std::get<store::LineProblem>(parsed));
}

std::size_t fact_count(const store::FactStore& facts) {
  std::size_t count = 0;
  facts.for_each([&count](const store::Fact&) { ++count; });
  return count;
}

// Loading the whole text keeps exactly the facts of the lines before the first bad one and
// reports that line.
std::optional<std::string> check_file(std::string_view text) {
  store::FactStore facts;
  const auto error = store::load_fact_text(facts, text, "tiles.sys");
  std::size_t good_lines = 0;
  bool bad_line = false;
  for (std::string_view rest = text; !rest.empty() && !bad_line;) {
    const auto end = rest.find('\n');
    // Without a further line feed `end` is `npos`, and `substr` takes all that is left.
    bad_line = !std::holds_alternative<store::Fact>(store::parse_fact_line(rest.substr(0, end)));
    if (!bad_line) ++good_lines;
    // Steps over the line feed as well, so "a\n" is one line, while "a\n\nb" has an empty second
    // line that is parsed like the others.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  if (error.has_value() != bad_line) return "file load disagrees with its lines";
  if (error && static_cast<std::size_t>(error->line) != good_lines + 1) {
    return "file error on line " + std::to_string(error->line) + ", first bad line is " +
           std::to_string(good_lines + 1);
  }
  // Repeated lines count each time, so a store that merged equal facts would fail here.
  if (fact_count(facts) != good_lines) {
    return "store holds " + std::to_string(fact_count(facts)) + " facts after " +
           std::to_string(good_lines) + " good lines";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_fact_lines(Bytes input) {
  const std::string_view text = as_text(input);
  for (std::string_view rest = text; !rest.empty();) {
    const auto end = rest.find('\n');
    if (auto problem = check_line(rest.substr(0, end))) return problem;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return check_file(text);
}

}  // namespace fuzz_checks
