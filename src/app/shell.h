#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "context/context.h"
#include "store/fact_file.h"

namespace app {

inline constexpr int quit_choice = 6;
inline constexpr int default_duration = 5;

// The maker's notice on the title screen's bottom row; at most 61 characters, so that it fits
// from column 12.
inline constexpr std::string_view title_notice =
    "Kavrin v.2.0 (c) 2026 the Kavrin authors -- free software";

// The title screen, the main menu and what its choices run, over one program context.
class Shell {
 public:
  Shell(context::Context& ctx, std::filesystem::path settings_file);

  // The background window in the stored background colour with the notice on its bottom row;
  // a duration fact of 5 when none was loaded. Leaves the background window current.
  void show_title_screen();

  // The menu over and over until quit; nothing after a clean quit, else why the save failed
  // (the screen is then left as it was).
  std::optional<store::SaveError> main_menu_loop();

  // One choice of the main menu: false for a number outside 1..6 (Esc gives 0) and for a
  // quit whose save failed; for 6, true once the settings file was written.
  bool run_menu_choice(int choice);

 private:
  // Drops the facts of this run and saves the rest; nothing once saved, else why not.
  std::optional<store::SaveError> quit();

  context::Context& ctx_;
  std::filesystem::path settings_file_;
};

}  // namespace app
