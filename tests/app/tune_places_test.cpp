// The tune comes from the current directory, else from where the game was installed; the
// settings only ever from the current directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/program.h"
#include "common/random.h"
#include "store/fact.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// nullopt means the file is not written at all, while "" writes an empty one. The two must stay
// distinct, as an empty tune of one's own still hides the installed one.
struct TunePlacesCase {
  const char* name;
  std::optional<std::string> own_tune;        // tiletune.dmz in the current directory
  std::optional<std::string> installed_tune;  // tiletune.dmz where the game was installed
  std::optional<std::string> installed_settings;
  std::vector<std::int16_t> factors;  // the factor facts loaded, in order
  std::int16_t duration;              // the first duration fact loaded, 0 for none
};

void PrintTo(const TunePlacesCase& c, std::ostream* os) { *os << c.name; }

// Every program takes over a generator of its own. The tests here only load files and never play,
// so none of them checks a drawn value.
std::unique_ptr<common::Random> scripted_random() {
  return std::make_unique<common::ScriptedRandom>(std::vector<double>{0.5});
}

class TunePlaces : public ::testing::TestWithParam<TunePlacesCase> {};

// Keeps the order and number of the facts, so loading both tunes would show as {3, 7} and not pass
// for {3}.
std::vector<std::int16_t> factors(const store::FactStore& facts) {
  std::vector<std::int16_t> found;
  for (const store::Factor& factor : facts.all<store::Factor>())
    found.push_back(factor.length_factor);
  return found;
}

TEST_P(TunePlaces, OwnTuneFirstThenTheInstalledOne) {
  const TunePlacesCase& c = GetParam();
  TempDir here;
  TempDir installed;
  if (c.own_tune) here.write("tiletune.dmz", *c.own_tune);
  if (c.installed_tune) installed.write("tiletune.dmz", *c.installed_tune);
  if (c.installed_settings) installed.write("tiles.sys", *c.installed_settings);

  // The third argument is the installed directory, searched for the tune only.
  app::Program program(here.path(), scripted_random(), installed.path());
  const std::optional<store::LoadError> error = program.load_files();
  // The streamed message is evaluated only when the assertion fails, so an empty optional is never
  // dereferenced here. Missing files are no error: one case has none at all.
  ASSERT_FALSE(error.has_value()) << error->to_string();
  EXPECT_EQ(factors(program.facts()), c.factors);
  const auto duration = program.facts().first<store::Duration>();
  // load_files alone adds no default duration, so 0 can stand for "none loaded"; a 9 would mean
  // that the installed settings were read.
  EXPECT_EQ(duration ? duration->hundredths : 0, c.duration);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Places, TunePlaces,
    ::testing::Values(
        TunePlacesCase{"own_tune_only", "factor(3)\n", std::nullopt, std::nullopt, {3}, 0},
        TunePlacesCase{"installed_tune_only", std::nullopt, "factor(7)\n", std::nullopt, {7}, 0},
        TunePlacesCase{"own_tune_hides_the_installed_one", "factor(3)\n", "factor(7)\n",
                       std::nullopt, {3}, 0},
        TunePlacesCase{"no_tune_anywhere", std::nullopt, std::nullopt, std::nullopt, {}, 0},
        TunePlacesCase{"settings_beside_the_installed_tune_unread", std::nullopt,
                       "factor(7)\n", "duration(9)\n", {7}, 0},
        TunePlacesCase{"empty_own_tune_still_hides_the_installed_one", "", "factor(7)\n",
                       std::nullopt, {}, 0}),
    [](const testing::TestParamInfo<TunePlacesCase>& param_info) {
      // The name becomes part of the test's name, so it must be unique and hold only letters,
      // digits and underscores, unlike a name that is merely printed.
      return std::string(param_info.param.name);
    });
// clang-format on

TEST(TunePlaces, BrokenInstalledTuneIsReportedByItsWholePath) {
  TempDir here;
  TempDir installed;
  installed.write("tiletune.dmz", "factor(5)\nnotes(\n");
  app::Program program(here.path(), scripted_random(), installed.path());
  const std::optional<store::LoadError> error = program.load_files();
  // Stops the test if no error came back, since the next lines dereference it.
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->file, (installed.path() / "tiletune.dmz").string());
  EXPECT_EQ(error->line, 2);
}

}  // namespace
