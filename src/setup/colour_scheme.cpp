// Placeholder until the colour scheme lands.
#include "setup/colour_scheme.h"

namespace setup {
std::optional<WindowColors> item_colors(const store::FactStore&, int, store::ColorItem) { return WindowColors{7, 7}; }
}  // namespace setup
