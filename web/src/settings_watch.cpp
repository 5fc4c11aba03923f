/*
 * Compares a text snapshot of the facts kept at quit with the first one taken, and calls the page
 * only when the answer flips.
 */
#include "settings_watch.h"

#include <emscripten.h>

#include "app/shell.h"
#include "store/fact_writer.h"

namespace {

// clang-format off
EM_JS(void, kavrin_page_settings_changed, (int changed), {
  if (Module.kavrinSettingsChanged) Module.kavrinSettingsChanged(changed != 0);
});
// clang-format on

}  // namespace

namespace web {

// The text follows visiting order, so reordered facts alone can count as a change.
std::string SettingsWatch::settings_text() const {
  std::string text;
  facts_.for_each([&](const store::Fact& fact) {
    if (app::kept_at_quit(store::kind_of(fact))) store::append_fact_line(text, fact);
  });
  return text;
}

void SettingsWatch::check() {
  if (!started_) {
    first_ = settings_text();
    started_ = true;
    return;
  }
  const bool changed = settings_text() != first_;
  // Going from A to B to C reports 1 once, at B; returning to A reports 0.
  if (changed == changed_) return;
  changed_ = changed;
  kavrin_page_settings_changed(changed ? 1 : 0);
}

}  // namespace web
