/*
 * Translates fact kinds and colour items to their names in the fact files and back, using one
 * table per enum in both directions. An enumerator's value is its index in the table.
 */
#include "store/fact_names.h"

#include <array>

namespace store {
namespace {

// Must keep the order of FactKind: a swapped pair would compile and mislabel facts. A missing
// entry would compile too, as the array fills up with empty names.
constexpr std::array<std::string_view, fact_kind_count> kind_names = {
    "db", "blank", "colors", "duration", "notes", "factor", "octave",
};

constexpr std::array<std::string_view, color_item_count> item_names = {
    "bkgrd", "wattr_even_tile", "frattr_even_tile", "wattr_odd_tile", "frattr_odd_tile", "frame",
    "tile",  "p_bkgrd",
};

template <class Enum, std::size_t N>
std::optional<Enum> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    // The index becomes the enumerator, so the enums must count from 0 without gaps: "frame" is
    // found at 5, which is ColorItem::frame.
    if (names[i] == name) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view kind_name(FactKind kind) { return kind_names[static_cast<std::size_t>(kind)]; }
std::string_view item_name(ColorItem item) { return item_names[static_cast<std::size_t>(item)]; }

std::optional<FactKind> find_kind(std::string_view name) {
  return find_name<FactKind>(kind_names, name);
}
std::optional<ColorItem> find_item(std::string_view name) {
  return find_name<ColorItem>(item_names, name);
}

}  // namespace store
