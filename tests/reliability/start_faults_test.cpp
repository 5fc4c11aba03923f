// Settings or tune files that cannot be read stop the program before it touches the
// terminal, with one report that names the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_frontend.h"
#include "app/program.h"
#include "common/random.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

struct StartFault {
  const char* what;
  std::function<void(const TempDir&)> make;
  // The complete expected error output. An unprintable byte is reported as text, so the doubled
  // backslash stands for a single one in the report.
  std::string report;
};

TEST(StartFaults, StopBeforeTheTerminalIsOpenedWithOneReport) {
  const std::vector<StartFault> cases = {
      {"settings file that is a directory",
       [](const TempDir& d) { fs::create_directory(d.path() / "tiles.sys"); },
       "tiles.sys: error: cannot read: Is a directory\n"},
      {"tune file that is a directory",
       [](const TempDir& d) { fs::create_directory(d.path() / "tiletune.dmz"); },
       "tiletune.dmz: error: cannot read: Is a directory\n"},
      {"zero byte in a kind name",
       [](const TempDir& d) {
         // The length is given because the text holds a zero byte, where a plain C string would
         // end: 12 bytes for the first line and 13 for the second make 25.
         d.write("tiles.sys", std::string("duration(5)\ndu\0ration(5)\n", 25));
       },
       "tiles.sys:2:1: error: unknown fact kind 'du\\x00ration'\n"},
      {"terminal control bytes in a name",
       [](const TempDir& d) { d.write("tiletune.dmz", "notes\x1b[2J([1,2])\n"); },
       "tiletune.dmz:1:1: error: unknown fact kind 'notes\\x1b[2J'\n"},
  };
  for (const StartFault& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The fault must be in place before the program is built and run on the directory.
    c.make(dir);
    std::ostringstream errors;
    // The frontend shares the error stream, so anything it writes there also breaks the comparison
    // below.
    app_testing::HeadlessFrontend frontend("q", app_testing::ScriptEnd::fails_the_test, errors);
    app::Program program(dir.path(),
                         std::make_unique<common::ScriptedRandom>(std::vector<double>{0.5}));
    EXPECT_EQ(app::run_program(frontend, program, errors), 1);
    EXPECT_EQ(frontend.opens, 0);
    // Comparing the whole text, not searching it, is what catches a second report.
    EXPECT_EQ(errors.str(), c.report);
  }
}

}  // namespace
