#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "app/program.h"
#include "check.h"
#include "common/random.h"
#include "console/console.h"
#include "console/headless_device.h"
#include "store/fact_file.h"

namespace fuzz_checks {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view small_tune = "factor(1)\noctave(2)\nnotes([10,440,10,0,20,660])\n";

// A broken invariant: stops the run at the key where it was seen.
struct Broken {
  std::string what;
};

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "kavrin-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::optional<std::string> board_problem(const store::FactStore& facts) {
  const auto tiles = facts.all<store::Db>();
  const auto blanks = facts.all<store::Blank>();
  if (tiles.empty() && blanks.empty()) return std::nullopt;  // not dealt yet
  if (tiles.size() != 15 || blanks.size() != 1) {
    return std::to_string(tiles.size()) + " db facts and " + std::to_string(blanks.size()) +
           " blank facts";
  }
  std::set<int> cells{blanks[0].cell};
  std::set<int> numbers;
  for (const store::Db& tile : tiles) {
    const int number = std::atoi(tile.label.c_str());
    if (tile.window != 100 + number) return "tile '" + tile.label + "' in window " +
                                            std::to_string(tile.window);
    numbers.insert(number);
    cells.insert(tile.cell);
  }
  if (cells.size() != 16 || *cells.begin() != 101 || *cells.rbegin() != 116) {
    return "the board's cells are not 101..116 once each";
  }
  if (numbers.size() != 15 || *numbers.begin() != 1 || *numbers.rbegin() != 15) {
    return "the tiles are not 1..15 once each";
  }
  return std::nullopt;
}

std::optional<std::string> window_problem(const console::Console& console) {
  const std::vector<int> stack = console.window_stack();
  if (console.window_count() > console::Console::max_windows) {
    return std::to_string(console.window_count()) + " windows open";
  }
  if (static_cast<int>(stack.size()) != console.window_count()) return "window count is off";
  if (stack.empty()) return "no window open";
  const int current = console.query_window().number;
  if (std::find(stack.begin(), stack.end(), current) == stack.end()) {
    return "current window " + std::to_string(current) + " is not open";
  }
  return std::nullopt;
}

// Keys from the script; before each key the board and the windows are checked.
class CheckingDevice final : public console::Device {
 public:
  CheckingDevice(std::string_view keys, const app::Program& program)
      : inner_(keys), program_(program) {}
  void watch(const console::Console& console) { console_ = &console; }

  void present(const console::Frame& frame) override { inner_.present(frame); }
  bool key_waiting() override { return inner_.key_waiting(); }
  void play_tone(std::uint16_t duration_cs, int frequency) override {
    inner_.play_tone(duration_cs, frequency);
    inner_.clear_tones();  // only the time they take matters here
  }
  int read_key_char() override {
    if (auto problem = board_problem(program_.facts())) throw Broken{"board: " + *problem};
    if (console_) {
      if (auto problem = window_problem(*console_)) throw Broken{"windows: " + *problem};
    }
    return inner_.read_key_char();
  }

 private:
  console::HeadlessDevice inner_;
  const app::Program& program_;
  const console::Console* console_ = nullptr;
};

// The settings file a quit wrote loads back as exactly the colours and durations of the run.
std::optional<std::string> saved_file_problem(const fs::path& file, const store::FactStore& facts) {
  store::FactStore saved;
  if (auto error = store::load_facts(saved, file)) return "saved file: " + error->to_string();
  store::FactStore expected;
  for (const auto& fact : facts.all<store::Colors>()) expected.add_fact(fact);
  for (const auto& fact : facts.all<store::Duration>()) expected.add_fact(fact);
  if (!(saved == expected)) return "saved file differs from the run's settings";
  if (expected.count<store::Duration>() == 0) return "no duration saved";
  return std::nullopt;
}

std::optional<std::string> run(const ScratchDir& dir, std::string_view keys) {
  app::Program program(dir.path(), std::make_unique<common::ScriptedRandom>(
                                       std::vector<double>{0.1, 0.62, 0.35, 0.97, 0.5, 0.0}));
  if (auto error = program.load_files()) return "load: " + error->to_string();
  CheckingDevice device(keys, program);
  const fs::path settings = dir.path() / app::settings_file_name;
  try {
    console::Console console(device);
    device.watch(console);
    if (auto error = program.play(console)) return "save: " + error->to_string();
  } catch (const console::ScriptExhausted&) {
    if (fs::exists(settings)) return "settings written without a quit";
    return std::nullopt;
  } catch (const Broken& broken) {
    return broken.what;
  }
  return saved_file_problem(settings, program.facts());
}

}  // namespace

std::optional<std::string> check_program(Bytes input) {
  if (input.empty()) return std::nullopt;
  ScratchDir dir;
  if (dir.path().empty()) return "no scratch directory";
  if (input[0] & 1) std::ofstream(dir.path() / app::tune_file_name) << small_tune;
  return run(dir, std::string_view(reinterpret_cast<const char*>(input.data()) + 1,
                                   input.size() - 1));
}

}  // namespace fuzz_checks
