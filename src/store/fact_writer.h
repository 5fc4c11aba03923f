#pragma once

#include <string>

#include "store/fact.h"
#include "store/fact_store.h"

namespace store {

// Appends the fact's line, line feed included: `colors(bkgrd,7)\n`.
void append_fact_line(std::string& out, const Fact& fact);

// Every fact of the store, one per line, kind by kind in FactKind order and within a kind in
// stored order: the whole content of a saved file.
std::string facts_text(const FactStore& facts);

}  // namespace store
