// New files that killed saves left beside the settings are removed by the next save, and
// nothing that merely looks like one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "store/fact_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// The number of a process that has ended (and is not yet reused, as far as one can tell).
pid_t ended_process() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

store::FactStore settings() {
  store::FactStore facts;
  facts.add_fact(store::Duration{5});
  return facts;
}

TEST(StaleNewFiles, TheNextSaveRemovesThoseOfEndedSavesOnly) {
  TempDir dir;
  const std::string ended = std::to_string(ended_process());
  dir.write("tiles.sys", "duration(12)\n");
  const std::set<std::string> stale = {".tiles.sys.new-" + ended + "-0",
                                       ".tiles.sys.new-" + ended + "-7"};
  for (const auto& name : stale) dir.write(name, "duration(3)\n");
  std::set<std::string> kept = {
      ".tiles.sys.new-1-0",  // a process that runs
      ".tiles.sys.new-" + std::to_string(::getpid()) + "-0",
      ".tiles.sys.new-" + ended,
      ".tiles.sys.new-" + ended + "-0x",
      ".tiles.sys.new-0" + ended + "-0",
      ".tiles.sys.new-" + ended + "-100",
      ".tiles.sys.new--" + ended + "-0",
      "tiles.sys.new-" + ended + "-0",
      ".other.sys.new-" + ended + "-0",
      ".tiles.sys.old-" + ended + "-0",
  };
  for (const auto& name : kept) dir.write(name, "keep\n");
  kept.insert({".tiles.sys.new-" + ended + "-1", ".tiles.sys.new-" + ended + "-2", "target"});
  fs::create_directory(dir / (".tiles.sys.new-" + ended + "-1"));
  dir.write("target", "keep\n");
  fs::create_symlink("target", dir / (".tiles.sys.new-" + ended + "-2"));
  const std::string foreign = ".tiles.sys.new-" + ended + "-3";
  dir.write(foreign, "keep\n");
  if (::chown((dir / foreign).c_str(), 4242, -1) == 0) {
    kept.insert(foreign);
  } else {
    fs::remove(dir / foreign);  // only root can give a file away
  }

  ASSERT_FALSE(store::save_facts(settings(), dir / "tiles.sys"));
  kept.insert("tiles.sys");
  EXPECT_EQ(dir.names(), kept);
  EXPECT_EQ(dir.read("tiles.sys"), "duration(5)\n");
  EXPECT_EQ(dir.read("target"), "keep\n");
}

// Beside the file a link leads to, where the save makes its new files.
TEST(StaleNewFiles, ThroughALinkTheyAreLookedForBesideItsTarget) {
  TempDir dir;
  const std::string ended = std::to_string(ended_process());
  fs::create_directory(dir / "real");
  dir.write("real/settings.txt", "duration(12)\n");
  dir.write("real/.settings.txt.new-" + ended + "-0", "duration(3)\n");
  fs::create_symlink("real/settings.txt", dir / "tiles.sys");
  ASSERT_FALSE(store::save_facts(settings(), dir / "tiles.sys"));
  EXPECT_FALSE(fs::exists(dir / "real" / (".settings.txt.new-" + ended + "-0")));
  EXPECT_EQ(dir.read("real/settings.txt"), "duration(5)\n");
}

// A save that fails touches nothing, stale files included.
TEST(StaleNewFiles, AFailedSaveLeavesThem) {
  TempDir dir;
  const std::string stale = ".tiles.sys.new-" + std::to_string(ended_process()) + "-0";
  dir.write(stale, "duration(3)\n");
  ASSERT_EQ(::mkfifo((dir / "tiles.sys").c_str(), 0644), 0);
  ASSERT_TRUE(store::save_facts(settings(), dir / "tiles.sys"));
  EXPECT_EQ(dir.names(), (std::set<std::string>{stale, "tiles.sys"}));
}

}  // namespace
