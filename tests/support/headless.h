#pragma once

#include <string_view>

#include "common/random.h"
#include "console/console.h"
#include "console/headless_device.h"
#include "context/context.h"
#include "store/fact_store.h"

namespace testing_support {

// One program's worth of parts on a headless device: keys and presses from a script, tones
// recorded.
// Replace `random` (ScriptedRandom is assignable) to script the random draws.
struct Headless {
  console::HeadlessDevice device;
  console::Console console{device};
  store::FactStore facts;
  common::ScriptedRandom random{{0.0}};
  context::Context ctx{console, facts, random};

  Headless() = default;
  explicit Headless(const console::KeyScript& keys) : device(keys) {}
};

}  // namespace testing_support
