/*
 * Writes facts as text lines of the form name(arguments). The kind gives the name,
 * put_arguments_of picks the fields in their written order, and a put overload for each field type
 * appends to the one output string.
 */
#include "store/fact_writer.h"

#include <charconv>
#include <type_traits>

#include "store/fact_names.h"

namespace store {
namespace {

void put(std::string& out, std::int16_t value) {
  // The longest value, -32768, takes six characters, so the conversion cannot run out of room.
  char digits[8];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void put(std::string& out, ColorItem item) { out += item_name(item); }

// Only the three bytes the reader cannot take as they are get escaped.
void put(std::string& out, const std::string& text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c; break;
    }
  }
  out += '"';
}

void put(std::string& out, const std::vector<std::int16_t>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    put(out, list[i]);
  }
  out += ']';
}

// The put overloads for numbers, strings and lists must stand above this template: their types
// belong to no namespace of this program, so a later overload would not be found.
template <class... Args>
void put_arguments(std::string& out, const Args&... args) {
  out += '(';
  const char* separator = "";
  ((out += separator, put(out, args), separator = ","), ...);
  out += ")\n";
}

void put_arguments_of(std::string& out, const Fact& fact) {
  std::visit(
      [&out](const auto& f) {
        using T = std::decay_t<decltype(f)>;
        // The test must be `if constexpr`, as each branch names fields that the other types lack.
        // Db{5, "12", 3} gives (5,"12",3).
        if constexpr (std::is_same_v<T, Db>) put_arguments(out, f.cell, f.label, f.window);
        if constexpr (std::is_same_v<T, Blank>) put_arguments(out, f.cell);
        if constexpr (std::is_same_v<T, Colors>) put_arguments(out, f.item, f.attr);
        if constexpr (std::is_same_v<T, Duration>) put_arguments(out, f.hundredths);
        if constexpr (std::is_same_v<T, Notes>) put_arguments(out, f.list);
        if constexpr (std::is_same_v<T, Factor>) put_arguments(out, f.length_factor);
        if constexpr (std::is_same_v<T, Octave>) put_arguments(out, f.pitch_factor);
      },
      fact);
}

}  // namespace

void append_fact_line(std::string& out, const Fact& fact) {
  out += kind_name(kind_of(fact));
  put_arguments_of(out, fact);
}

std::string facts_text(const FactStore& facts) {
  std::string out;
  // An empty store gives an empty text.
  facts.for_each([&out](const Fact& fact) { append_fact_line(out, fact); });
  return out;
}

}  // namespace store
