#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "context/context.h"
#include "store/fact_file.h"

namespace app {

// The main menu's items by their number in the menu; none for Esc.
enum class MenuChoice {
  none = 0,
  work_the_puzzle = 1,
  color_setup = 2,
  sound_setup = 3,
  program_info = 4,
  money_matters = 5,
  quit = 6,
};

inline constexpr int default_duration = 5;

// Whether a quit stores facts of this kind: the settings (colours, duration) are kept, the
// facts of one run (the board, the tune) are not.
bool kept_at_quit(store::FactKind kind);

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

  // One choice of the main menu: false for none, for a number that is no item and for a quit
  // whose save failed; for quit, true once the settings file was written.
  bool run_menu_choice(MenuChoice choice);

 private:
  // Drops the facts of this run and saves the rest; nothing once saved, else why not.
  std::optional<store::SaveError> quit();

  context::Context& ctx_;
  std::filesystem::path settings_file_;
};

}  // namespace app
