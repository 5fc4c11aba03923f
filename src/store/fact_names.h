#pragma once

#include <optional>
#include <string_view>

#include "store/fact.h"

namespace store {

// The names facts and colour items bear in the fact files.
std::string_view kind_name(FactKind kind);
std::string_view item_name(ColorItem item);

// Exact, case-sensitive matches; nullopt for anything else.
std::optional<FactKind> find_kind(std::string_view name);
std::optional<ColorItem> find_item(std::string_view name);

}  // namespace store
