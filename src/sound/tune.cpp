// The tune: phrases of (length, pitch) pairs from the `notes` facts.
#include <cstddef>

#include "common/int16.h"
#include "console/console.h"
#include "keys/key.h"
#include "sound/sound.h"
#include "store/fact_store.h"

namespace sound {

void count_down(std::int16_t n) {
  // volatile: the loop has no effect the optimiser could see, and it must not vanish.
  volatile std::int16_t steps = n;
  while (steps != 0) steps = common::wrap16(steps - 1);
}

bool play_notes(context::Context& ctx, const std::vector<std::int16_t>& phrase) {
  const auto factor = ctx.facts.first<store::Factor>();
  const auto octave = ctx.facts.first<store::Octave>();
  std::size_t next = 0;
  while (next < phrase.size()) {
    if (phrase.size() - next < 2 || !factor) return false;
    const std::int16_t length = common::wrap16(phrase[next] * factor->length_factor);
    const std::int16_t pitch = phrase[next + 1];
    if (pitch == 0) {
      count_down(length);
    } else {
      if (!octave) return false;
      ctx.console.play_tone(length, common::wrap16(pitch * octave->pitch_factor));
    }
    next += 2;
  }
  return true;
}

bool play_tune(context::Context& ctx) {
  for (const store::Notes& phrase : ctx.facts.all<store::Notes>()) {
    if (!play_notes(ctx, phrase.list)) continue;
    if (ctx.console.poll_key()) {
      keys::take_key_press(ctx.console);
      return true;
    }
  }
  return true;
}

}  // namespace sound
