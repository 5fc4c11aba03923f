#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    if (tile.window != 100 + number)
      return "tile '" + tile.label + "' in window " + std::to_string(tile.window);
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
  CheckingDevice(const console::KeyScript& keys, const app::Program& program)
      : inner_(keys), program_(program) {}
  void watch(const console::Console& console) { console_ = &console; }

  void present(const console::Frame& frame) override { inner_.present(frame); }
  bool key_waiting() override { return inner_.key_waiting(); }
  void play_tone(std::uint16_t duration_cs, int frequency) override {
    inner_.play_tone(duration_cs, frequency);
    inner_.clear_tones();  // only the time they take matters here
  }
  console::KeyEvent read_key() override {
    if (auto problem = board_problem(program_.facts())) throw Broken{"board: " + *problem};
    if (console_) {
      if (auto problem = window_problem(*console_)) throw Broken{"windows: " + *problem};
    }
    return inner_.read_key();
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

// The file's bytes; "" also when it is missing, which no save can produce.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::string> run(const ScratchDir& dir, const console::KeyScript& keys) {
  app::Program program(dir.path(), std::make_unique<common::ScriptedRandom>(
                                       std::vector<double>{0.1, 0.62, 0.35, 0.97, 0.5, 0.0}));
  if (auto error = program.load_files()) return "load: " + error->to_string();
  CheckingDevice device(keys, program);
  const fs::path settings = dir.path() / app::settings_file_name;
  const std::string before = contents(settings);
  try {
    console::Console console(device);
    device.watch(console);
    if (auto error = program.play(console)) return "save: " + error->to_string();
  } catch (const console::ScriptExhausted&) {
    if (contents(settings) != before) return "settings written without a quit";
    return std::nullopt;
  } catch (const Broken& broken) {
    return broken.what;
  }
  return saved_file_problem(settings, program.facts());
}

// Stored settings of any 16-bit value: seven colours, then a duration, two bytes each.
std::string settings_from(Bytes bytes) {
  static constexpr const char* items[] = {"bkgrd",           "p_bkgrd",         "frame",
                                          "wattr_odd_tile",  "frattr_odd_tile", "wattr_even_tile",
                                          "frattr_even_tile"};
  auto value = [&](std::size_t i) {
    return std::to_string(static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8));
  };
  std::string text;
  for (std::size_t i = 0; i < std::size(items); ++i) {
    text += std::string("colors(") + items[i] + "," + value(i) + ")\n";
  }
  return text + "duration(" + value(std::size(items)) + ")\n";
}

constexpr std::size_t settings_bytes = 16;

// The keys as they are, or with pointer presses among them: 0xFF and two more bytes are a
// press on that row and column, each taken modulo the screen's size.
console::KeyScript script_from(Bytes bytes, bool with_presses) {
  console::KeyScript script;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (with_presses && bytes[i] == 0xFF && i + 2 < bytes.size()) {
      script += console::press_at(bytes[i + 1] % console::screen_rows,
                                  bytes[i + 2] % console::screen_cols);
      i += 2;
    } else {
      script += std::string_view(reinterpret_cast<const char*>(&bytes[i]), 1);
    }
  }
  return script;
}

}  // namespace

// The first byte says which files the directory starts with: bit 0 a small tune, bit 1 a
// settings file made from the next 16 bytes; bit 2 that the keys hold pointer presses. The
// rest are the keys.
std::optional<std::string> check_program(Bytes input) {
  if (input.empty()) return std::nullopt;
  ScratchDir dir;
  if (dir.path().empty()) return "no scratch directory";
  const std::uint8_t files = input[0];
  input = input.subspan(1);
  if (files & 1) std::ofstream(dir.path() / app::tune_file_name) << small_tune;
  if ((files & 2) && input.size() >= settings_bytes) {
    std::ofstream(dir.path() / app::settings_file_name)
        << settings_from(input.first(settings_bytes));
    input = input.subspan(settings_bytes);
  }
  return run(dir, script_from(input, (files & 4) != 0));
}

}  // namespace fuzz_checks
