// Placeholder until the sounds land.
#include "sound/sound.h"

namespace sound {
bool sound_effect(common::Context&, int) { return true; }
bool play_sweep(common::Context&) { return true; }
bool play_tune(common::Context&) { return true; }
bool play_notes(common::Context&, const std::vector<std::int16_t>&) { return true; }
void count_down(std::int16_t) {}
}  // namespace sound
