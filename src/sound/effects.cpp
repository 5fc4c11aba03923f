// The click, the chirp and the sweep.
#include <array>

#include "common/int16.h"
#include "common/random.h"
#include "console/console.h"
#include "sound/sound.h"
#include "store/fact_store.h"

namespace sound {

namespace {

// Ticks: below five hundredths a tone is only a tick of the loudspeaker.
constexpr int tick = 4;

constexpr std::array<int, 27> sweep_frequencies{
    500,  570,  660,  750,  840,  930,  1020, 1110, 1200, 1300, 1400, 1510, 1625, 1740,
    1860, 1995, 2135, 2250, 2400, 2550, 2710, 2945, 3180, 3425, 3685, 3965, 4110,
};

void play_click(console::Console& console) {
  console.play_tone(tick, 880);
  console.play_tone(tick, 660);
}

// Both pitches are drawn before the first tone sounds; 40 Hz or less is silence.
void play_chirp(context::Context& ctx) {
  const double r1 = ctx.random.random_real();
  const double r2 = ctx.random.random_real();
  ctx.console.play_tone(tick, common::round_to_int(1000.0 * r1));
  ctx.console.play_tone(tick, common::round_to_int(1000.0 * r2));
}

}  // namespace

bool sound_effect(context::Context& ctx, Effect kind) {
  switch (kind) {
    case Effect::click: play_click(ctx.console); return true;
    case Effect::chirp: play_chirp(ctx); return true;
  }
  return false;
}

bool play_sweep(context::Context& ctx) {
  const auto duration = ctx.facts.first<store::Duration>();
  if (!duration) return false;
  // A negative setting plays as 0, "no sound": read as unsigned by the loudspeaker it would
  // hold the program in one tone for hours. The setting itself stays as it is.
  const std::int16_t d = duration->hundredths < 0 ? std::int16_t{0} : duration->hundredths;
  const std::int16_t long_d = common::wrap16(5 * d);
  ctx.console.play_tone(long_d, 500);
  ctx.console.play_tone(long_d, 370);
  for (const int frequency : sweep_frequencies) ctx.console.play_tone(d, frequency);
  return true;
}

}  // namespace sound
