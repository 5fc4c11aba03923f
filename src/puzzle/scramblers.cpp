/*
 * Carries out one random step on the stored board, by drawing either an arrow key or two cells to
 * jump from; a draw that gives no move ends the step without a retry.
 */
#include "puzzle/scramblers.h"

#include <array>

#include "puzzle/board.h"
#include "sound/sound.h"

namespace puzzle {

namespace {

void constrained_step(context::Context& ctx) {
  const auto blank = blank_cell(ctx.facts);
  if (!blank) return;
  const auto target = target_cell(random_direction(ctx.random), *blank);
  if (!target) return;
  sound::sound_effect(ctx, sound::Effect::click);
  move_tile(ctx, *blank, *target);
}

void expert_step(context::Context& ctx) {
  const int x = random_cell(ctx.random);
  const int y = random_cell(ctx.random);
  if (x == y) return;
  double_jump(ctx, x, y);
}

}  // namespace

void scramble(context::Context& ctx, ScrambleMode mode) {
  switch (mode) {
    case ScrambleMode::expert: expert_step(ctx); break;
    case ScrambleMode::constrained: constrained_step(ctx); break;
  }
}

int random_cell(common::Random& random) {
  const int v = common::round_to_int(random.random_real() * 100);
  // With remainders 0..14 cell 116 is never drawn; 0.42 gives 42, remainder 12, cell 113.
  return first_cell + v % 15;
}

keys::Key random_direction(common::Random& random) {
  static constexpr std::array<keys::KeyKind, 4> directions{
      keys::KeyKind::up, keys::KeyKind::left, keys::KeyKind::down, keys::KeyKind::right};
  const int v = common::round_to_int(random.random_real() * 10);
  return keys::Key{directions[static_cast<std::size_t>(v % 4)]};
}

void double_jump(context::Context& ctx, int x, int y) {
  const auto blank = blank_cell(ctx.facts);
  if (!blank || !move_tile(ctx, *blank, x)) return;
  sound::sound_effect(ctx, sound::Effect::chirp);
  // The first move has emptied x for this one. If y was the empty cell, it now holds x's tile,
  // which goes back.
  move_tile(ctx, x, y);
}

}  // namespace puzzle
