// A tune file of 50 MB: it loads, or a fault in it is reported with its line, without a crash
// and in time that grows with the file. The time is printed, not judged.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/headless_frontend.h"
#include "app/program.h"
#include "common/random.h"
#include "store/fact_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Loads tune files of about 50 MB, sound and faulty, and checks the outcome and where an error is
// placed. Two builders make the text, a temporary directory holds it for one case, and load times
// the loader and returns error, facts and seconds together. The last test runs the whole program
// on such a file instead of the loader alone. The size is 50 times 2^20, or 52428800 bytes.
constexpr std::size_t fifty_mb = 50u << 20;

// Lines of 16 (length, pitch) pairs, up to the size.
std::string many_lines(std::size_t size, int& lines) {
  std::string text;
  text.reserve(size + 200);
  // The size is tested before a line is added, so the text ends less than one line over it, within
  // the 200 spare bytes reserved. A line takes 121 bytes, which makes 433296 lines for 50 MB. The
  // counter belongs to the caller and keeps the total.
  for (lines = 0; text.size() < size; ++lines) {
    text += "notes([";
    for (int i = 0; i < 16; ++i)
      text += std::to_string(10 + i) + "," + std::to_string(200 + 37 * i) + ",";
    // The comma after the last number becomes the closing bracket.
    text.back() = ']';
    text += ")\n";
  }
  return text;
}

// One line holding one list of the size.
std::string one_long_line(std::size_t size) {
  std::string text = "notes([";
  text.reserve(size + 16);
  while (text.size() < size) text += "440,-32768,";
  // Overwriting the last comma leaves a list with one number more than it has commas, which the
  // element count in OneLineOfFiftyMegabytes relies on.
  text.back() = ']';
  return text + ")\n";
}

struct Timed {
  std::optional<store::LoadError> error;
  store::FactStore facts;
  double seconds = 0;
};

Timed load(const fs::path& file, const std::string& what) {
  Timed run;
  // The clock runs around load_facts alone; writing the file and printing the figure stay outside
  // it.
  const auto start = std::chrono::steady_clock::now();
  run.error = store::load_facts(run.facts, file);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << "[ figure   ] " << what << ", " << fs::file_size(file) / 1e6
            << " MB: " << (run.error ? "failed" : "loaded") << " in " << run.seconds << " s\n";
  return run;
}

TEST(BigTuneFile, FiftyMegabytesOfLinesLoad) {
  TempDir dir;
  int lines = 0;
  dir.write("tiletune.dmz", many_lines(fifty_mb, lines));
  const Timed run = load(dir.path() / "tiletune.dmz", std::to_string(lines) + " lines");
  ASSERT_FALSE(run.error) << run.error->to_string();
  EXPECT_EQ(run.facts.count<store::Notes>(), static_cast<std::size_t>(lines));
  // The 16 pairs are stored flat, as 32 numbers.
  EXPECT_EQ(run.facts.all<store::Notes>().back().list.size(), 32u);
}

TEST(BigTuneFile, AFaultOnTheLastOfFiftyMegabytesIsReportedWithItsLine) {
  TempDir dir;
  int lines = 0;
  dir.write("tiletune.dmz", many_lines(fifty_mb, lines) + "notes([1,2,,3])\n");
  const Timed run = load(dir.path() / "tiletune.dmz", "a fault on the last line");
  ASSERT_TRUE(run.error);
  EXPECT_EQ(run.error->line, lines + 1);
  // Columns count from 1: notes([ takes seven and 1,2, four more, so the second comma in a row is
  // at 12.
  EXPECT_EQ(run.error->column, 12);
}

struct LongLine {
  const char* name;
  std::string text;
  bool loads;
  int column;  // of the error, when it does not load
};

TEST(BigTuneFile, OneLineOfFiftyMegabytes) {
  // The expected columns point to where the faulty item starts: the opening quote at 8, after
  // db(101, and the first digit at 10, after duration( in the last case. All four texts are in
  // memory at once, about 200 MB.
  const std::vector<LongLine> cases = {
      {"a list", one_long_line(fifty_mb), true, 0},
      {"an unclosed string", "db(101,\"" + std::string(fifty_mb, 'x') + ",101)\n", false, 8},
      {"a list with a blank after its last number",
       one_long_line(fifty_mb).replace(fifty_mb / 2, 1, "4 "), false, 0},
      {"a digit run", "duration(" + std::string(fifty_mb, '7') + ")\n", false, 10},
  };
  for (const LongLine& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("tiletune.dmz", c.text);
    const Timed run = load(dir.path() / "tiletune.dmz", std::string("one line, ") + c.name);
    EXPECT_EQ(!run.error, c.loads);
    // A column of 0 leaves the position of the error unchecked.
    if (run.error && c.column > 0) {
      EXPECT_EQ(run.error->column, c.column) << run.error->to_string();
    }
    if (!run.error) {
      const auto elements =
          static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), ',') + 1);
      EXPECT_EQ(run.facts.all<store::Notes>().front().list.size(), elements);
    }
  }
}

// The whole program starts on such a tune and quits without writing any of it back.
TEST(BigTuneFile, ProgramStartsAndQuitsOnIt) {
  TempDir dir;
  int lines = 0;
  dir.write("tiletune.dmz", many_lines(fifty_mb, lines));
  std::ostringstream errors;
  app_testing::HeadlessFrontend frontend("q", app_testing::ScriptEnd::fails_the_test, errors);
  app::Program program(dir.path(),
                       std::make_unique<common::ScriptedRandom>(std::vector<double>{0.5}));
  EXPECT_EQ(app::run_program(frontend, program, errors), 0) << errors.str();
  // The directory held no tiles.sys before, so the quit created it, and the exact text shows that
  // no notes went into it.
  EXPECT_EQ(dir.read("tiles.sys"), "duration(5)\n");
}

}  // namespace
