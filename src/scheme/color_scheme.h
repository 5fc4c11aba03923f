#pragma once

#include <optional>

#include "store/fact.h"
#include "store/fact_store.h"

namespace scheme {

// The two attributes a window needs.
struct WindowColors {
  int window_attr = 0;
  int frame_attr = 0;
  friend bool operator==(const WindowColors&, const WindowColors&) = default;
};

// The colours of one screen element from the stored `colors` facts, with the built-in
// defaults where nothing is stored. n is 0 for the background and the puzzle frame; for
// `tile` its parity picks the odd or even tile colours.
std::optional<WindowColors> item_colors(const store::FactStore& facts, int n,
                                        store::ColorItem item);

}  // namespace scheme
