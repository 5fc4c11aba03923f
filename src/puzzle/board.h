#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/key.h"
#include "common/context.h"
#include "store/fact_store.h"

namespace puzzle {

// True once the start board has been dealt in this run.
bool board_exists(const store::FactStore& facts);

}  // namespace puzzle
