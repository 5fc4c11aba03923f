// Placeholder until the colour setup lands.
#include "setup/color_setup.h"

namespace setup {
bool color_setup(common::Context&) { return false; }
}  // namespace setup
