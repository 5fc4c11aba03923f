#include "app/program.h"

#include <ostream>
#include <utility>

#include "app/shell.h"
#include "context/context.h"

namespace app {
namespace {

// The console shows its last state before the terminal is given back.
struct Session {
  Frontend& frontend;
  console::Console console;
  ~Session() {
    try {
      console.present();
    } catch (...) {
      // A terminal that is gone cannot be shown anything; it is still handed back.
    }
    frontend.restore();
  }
};

int report(std::string& errors, const std::string& line) {
  errors += line;
  errors += '\n';
  return 1;
}

// Says what became of the old file, unless there was none and still is none.
std::string save_report(const store::SaveError& error) {
  const std::string file(settings_file_name);
  std::string report = file + ": error: could not save settings: " + error.reason;
  switch (error.left) {
    case store::Left::as_it_was:
      if (error.had_file) report += "; " + file + " is as it was";
      break;
    case store::Left::new_content: break;
    case store::Left::maybe_damaged:
      report += "; " + file + " may be damaged: if the game then stops at it, remove " + file +
                " to start with the default settings";
      break;
  }
  return report;
}

}  // namespace

Program::Program(std::filesystem::path dir, std::unique_ptr<common::Random> random,
                 std::filesystem::path installed_data)
    : random_(std::move(random)),
      dir_(std::move(dir)),
      installed_data_(std::move(installed_data)) {}

std::optional<store::LoadError> Program::load_files() {
  if (auto error = load_if_present(dir_ / settings_file_name, std::string(settings_file_name))) {
    return error;
  }
  if (auto error = load_tune()) return error;
  // A board read from a file has no tile windows behind it, and a stray blank fact would
  // send a tile into a cell that holds one: every run starts without a board.
  facts_.remove_all_facts(store::FactKind::db);
  facts_.remove_all_facts(store::FactKind::blank);
  return std::nullopt;
}

// A tune of one's own beside the settings comes first; the installed one only stands in for it.
std::optional<store::LoadError> Program::load_tune() {
  const std::filesystem::path own = dir_ / tune_file_name;
  if (store::file_exists(own) || installed_data_.empty()) {
    return load_if_present(own, std::string(tune_file_name));
  }
  const std::filesystem::path installed = installed_data_ / tune_file_name;
  return load_if_present(installed, installed.string());
}

std::optional<store::LoadError> Program::load_if_present(const std::filesystem::path& file,
                                                         std::string shown_as) {
  if (!store::file_exists(file)) return std::nullopt;
  std::optional<store::LoadError> error = store::load_facts(facts_, file);
  if (error) error->file = std::move(shown_as);
  return error;
}

std::optional<store::SaveError> Program::play(console::Console& console) {
  context::Context ctx{console, facts_, *random_};
  Shell shell(ctx, dir_ / settings_file_name);
  shell.show_title_screen();
  return shell.main_menu_loop();
}

int run_program(Frontend& frontend, Program& program, std::ostream& errors) {
  std::string report;
  const int status = run_program(frontend, program, report);
  errors << report;
  return status;
}

int run_program(Frontend& frontend, Program& program, std::string& errors) {
  if (auto error = program.load_files()) return report(errors, error->to_string());
  std::string reason;
  console::Device* device = frontend.open(reason);
  if (!device) return report(errors, "kavrin: " + reason);
  std::optional<store::SaveError> save_error;
  try {
    Session session{frontend, console::Console(*device)};
    save_error = program.play(session.console);
  } catch (const console::InputClosed&) {
    return report(errors, "kavrin: the keyboard went away; settings not saved");
  }
  if (save_error) return report(errors, save_report(*save_error));
  return 0;
}

}  // namespace app
