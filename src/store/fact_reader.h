#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "store/fact.h"

namespace store {

// What is wrong with a line, and the byte (from 1) where it goes wrong.
struct LineProblem {
  int column = 0;
  std::string message;
  friend bool operator==(const LineProblem&, const LineProblem&) = default;
};

using ParsedLine = std::variant<Fact, LineProblem>;

// Reads one line, without its line feed, as a fact. Whatever follows the closing ")" is
// ignored, so a carriage return left by a CRLF file does no harm.
ParsedLine parse_fact_line(std::string_view line);

}  // namespace store
