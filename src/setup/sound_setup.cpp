// "Sound Setup": hear the sweep, see the duration setting, try another value.
#include "setup/sound_setup.h"

#include <cstdint>
#include <string>

#include "common/int16.h"
#include "console/console.h"
#include "sound/sound.h"
#include "store/fact_store.h"

namespace setup {

namespace {

// With no duration fact the sweep is silent, so the honest figure to show is 0. The title
// screen always adds one, so in the program this does not happen.
std::int16_t current_duration(const store::FactStore& facts) {
  const auto first = facts.first<store::Duration>();
  return first ? first->hundredths : std::int16_t{0};
}

void show_explanation(console::Console& console, std::int16_t duration) {
  console.put_text("  If that didn't sound all right on your computer, you can experiment");
  console.put_newline();
  console.put_text("  with changing the Sound Duration Setting to a different value.");
  console.put_newline();
  console.put_text("  A setting of zero is equivalent to 'no sound'.");
  console.put_newline();
  console.put_newline();
  console.put_text("  The current setting is ");
  console.put_number(duration);
  console.put_text(".  Enter new value to try, or key");
  console.put_newline();
  console.put_text("  'Enter' alone to leave unchanged:  ");
}

// Every fact equal to the value shown goes, so typing the same value keeps exactly one.
void replace_duration(store::FactStore& facts, std::int16_t shown, std::int16_t chosen) {
  while (facts.remove_fact(store::Duration{shown})) {
  }
  facts.add_fact(store::Duration{chosen});
}

}  // namespace

void sound_setup(context::Context& ctx) {
  console::Console& console = ctx.console;
  for (;;) {
    console.clear_window();
    console.move_cursor(8, 0);
    sound::play_sweep(ctx);
    const std::int16_t shown = current_duration(ctx.facts);
    show_explanation(console, shown);
    const std::optional<std::string> answer = console.read_line();
    if (!answer) return;  // Esc: the screen stays as it is
    console.clear_window();
    const std::optional<int> chosen = text_to_int(*answer);
    if (!chosen) return;  // Enter alone, or not a whole number in range
    replace_duration(ctx.facts, shown, common::wrap16(*chosen));
  }
}

}  // namespace setup
