#pragma once

#include <cstdint>
#include <vector>

#include "context/context.h"

namespace sound {

// The kinds of sound_effect, numbered as the program's documents number them.
enum class Effect { click = 1, chirp = 2 };

// The click or the chirp; any other kind plays nothing and fails.
bool sound_effect(context::Context& ctx, Effect kind);
// The 29 rising tones timed by the duration setting; fails only without a duration fact.
bool play_sweep(context::Context& ctx);
// Every `notes` phrase in stored order; a key waiting after a complete phrase ends it.
bool play_tune(context::Context& ctx);
// One phrase of (length, pitch) pairs.
bool play_notes(context::Context& ctx, const std::vector<std::int16_t>& phrase);
// A rest: a plain counting loop of n 16-bit steps.
void count_down(std::int16_t n);

}  // namespace sound
