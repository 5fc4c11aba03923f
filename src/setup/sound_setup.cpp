// Placeholder until the sound setup lands.
#include "setup/sound_setup.h"

namespace setup {
void sound_setup(common::Context&) {}
std::optional<int> text_to_int(std::string_view) { return std::nullopt; }
}  // namespace setup
