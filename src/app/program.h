#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/random.h"
#include "console/console.h"
#include "console/device.h"
#include "store/fact_file.h"
#include "store/fact_store.h"

namespace app {

inline constexpr std::string_view settings_file_name = "tiles.sys";
inline constexpr std::string_view tune_file_name = "tiletune.dmz";

// Where the program meets its user: the terminal in main, a headless device in the tests.
class Frontend {
 public:
  virtual ~Frontend() = default;
  // The device to play on, opened only after the files were read; nullptr and a one-line
  // reason when there is none.
  virtual console::Device* open(std::string& error) = 0;
  // Gives the terminal back as it was found, before any report; safe to call twice.
  virtual void restore() = 0;
};

// One run's state: the fact store, the random source and the directory of the two files.
// The console is borrowed for the run itself.
class Program {
 public:
  // `installed_data` holds the tune that comes with an installed game, read when `dir` has
  // none; empty for no such place. The settings are only ever in `dir`.
  Program(std::filesystem::path dir, std::unique_ptr<common::Random> random,
          std::filesystem::path installed_data = {});

  // "tiles.sys", then "tiletune.dmz", each when it is there; board facts in them are dropped.
  // The error names the file as the user knows it: by its name in `dir`, by its whole path
  // when it is the installed one.
  std::optional<store::LoadError> load_files();

  // Title screen, main menu and quit on this console; nothing after a clean quit, else why
  // the settings could not be saved. console::InputClosed passes through.
  std::optional<store::SaveError> play(console::Console& console);

  const store::FactStore& facts() const { return facts_; }

 private:
  std::optional<store::LoadError> load_if_present(const std::filesystem::path& file,
                                                  std::string shown_as);
  std::optional<store::LoadError> load_tune();

  store::FactStore facts_;
  std::unique_ptr<common::Random> random_;
  std::filesystem::path dir_;
  std::filesystem::path installed_data_;
};

// The whole program, shared by main and the tests: files first, then the device, the game,
// and every report on `errors` after the terminal was given back. Returns the exit status.
int run_program(Frontend& frontend, Program& program, std::ostream& errors);
// The same with the report's lines gathered in `report`, for a front end without streams
// (the browser build leaves the whole of iostream out this way).
int run_program(Frontend& frontend, Program& program, std::string& report);

}  // namespace app
