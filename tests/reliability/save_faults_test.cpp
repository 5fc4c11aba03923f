// A save that fails at any one of its file-system calls leaves the old settings as they were
// and says which file and why; end to end, the program reports it after giving back the
// terminal and exits 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_frontend.h"
#include "app/program.h"
#include "common/random.h"
#include "store/fact_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using store::FileResult;

constexpr std::string_view old_settings = "colors(bkgrd,30)\nduration(12)\n";

store::FactStore new_settings() {
  store::FactStore facts;
  facts.add_fact(store::Colors{store::ColorItem::frame, 112});
  facts.add_fact(store::Duration{5});
  return facts;
}

// The real calls, numbered; the one numbered `failing` fails with `error` instead of being
// made, and so does every call named in `always`. Only calls that can fail count; the
// look-ups only report what is there.
class FailNthCall : public store::SystemFileOps {
 public:
  explicit FailNthCall(int failing = -1, int error = 0, std::set<std::string> always = {})
      : failing_(failing), error_(error), always_(std::move(always)) {}
  int calls() const { return calls_; }
  std::vector<std::string> names;

  int check_writable(const fs::path& file) override {
    return fails("check_writable") ? error_ : SystemFileOps::check_writable(file);
  }
  FileResult<int> create_unnamed(const fs::path& dir, unsigned mode) override {
    if (fails("create")) return {-1, error_};
    return SystemFileOps::create_unnamed(dir, mode);
  }
  FileResult<fs::path> name_unnamed(int fd, const fs::path& dir, std::string_view stem) override {
    if (fails("name")) return {{}, error_};
    return SystemFileOps::name_unnamed(fd, dir, stem);
  }
  FileResult<Created> create_unique(const fs::path& dir, std::string_view stem,
                                    unsigned mode) override {
    if (fails("create")) return {{}, error_};
    return SystemFileOps::create_unique(dir, stem, mode);
  }
  FileResult<int> open_for_writing(const fs::path& file) override {
    if (fails("open_for_writing")) return {-1, error_};
    return SystemFileOps::open_for_writing(file);
  }
  int set_mode(int fd, unsigned mode) override {
    return fails("set_mode") ? error_ : SystemFileOps::set_mode(fd, mode);
  }
  FileResult<std::size_t> write(int fd, std::string_view bytes) override {
    // A short write first, so that the rest is a call of its own.
    if (fails("write")) return {0, error_};
    return SystemFileOps::write(fd, bytes.substr(0, std::max<std::size_t>(1, bytes.size() / 2)));
  }
  int truncate(int fd, std::size_t size) override {
    return fails("truncate") ? error_ : SystemFileOps::truncate(fd, size);
  }
  int sync(int fd) override { return fails("sync") ? error_ : SystemFileOps::sync(fd); }
  int close(int fd) override {
    const int real = SystemFileOps::close(fd);  // the descriptor is gone even when close fails
    return fails("close") ? error_ : real;
  }
  int rename(const fs::path& from, const fs::path& to) override {
    return fails("rename") ? error_ : SystemFileOps::rename(from, to);
  }
  int sync_directory(const fs::path& dir) override {
    return fails("sync_directory") ? error_ : SystemFileOps::sync_directory(dir);
  }

 private:
  bool fails(const char* name) {
    if (always_.count(name)) return true;
    names.push_back(name);
    return calls_++ == failing_;
  }
  int failing_;
  int error_;
  std::set<std::string> always_;
  int calls_ = 0;
};

enum class Layout { plain_file, symbolic_link };

struct SettingsDir {
  TempDir dir;
  fs::path settings;  // what the program opens
  fs::path content;   // where the bytes live

  explicit SettingsDir(Layout layout) : settings(dir.path() / "tiles.sys"), content(settings) {
    if (layout == Layout::symbolic_link) {
      fs::create_directory(dir.path() / "real");
      content = dir.path() / "real" / "settings.txt";
      fs::create_symlink("real/settings.txt", settings);
    }
    std::ofstream(content, std::ios::binary) << old_settings;
  }
  std::string bytes_at(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Every file left in the directories, the settings among them.
  std::size_t files_left() const {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      if (!entry.is_directory()) ++count;
    }
    return count;
  }
};

TEST(SaveFaults, EveryCallThatFailsLeavesTheOldSettingsAndNamesFileAndReason) {
  for (const Layout layout : {Layout::plain_file, Layout::symbolic_link}) {
    int total = 0;
    {
      SettingsDir clean(layout);
      FailNthCall counting;
      ASSERT_FALSE(store::save_facts(new_settings(), clean.settings, counting));
      total = counting.calls();
      ASSERT_EQ(clean.bytes_at(clean.content), "colors(frame,112)\nduration(5)\n");
    }
    ASSERT_GE(total, 6) << "create, writes, sync, close, rename, directory sync";
    std::cout << "[ figure   ] " << total * 3 << " failures injected into a save of "
              << total << " calls" << (layout == Layout::symbolic_link ? ", through a link" : "")
              << "\n";
    for (const int error : {EIO, ENOSPC, EACCES}) {
      for (int failing = 0; failing < total; ++failing) {
        SettingsDir setup(layout);
        const std::size_t files_before = setup.files_left();
        FailNthCall ops(failing, error);
        const auto failure = store::save_facts(new_settings(), setup.settings, ops);
        const std::string step = ops.names.at(static_cast<std::size_t>(failing));
        SCOPED_TRACE(step + " failing with " + std::strerror(error) +
                     (layout == Layout::symbolic_link ? ", through a link" : ""));
        EXPECT_EQ(fs::is_symlink(setup.settings), layout == Layout::symbolic_link);
        EXPECT_EQ(setup.files_left(), files_before) << "a half-written file was left";
        if (step == "create") {
          // No new file beside the old one: the old one is written anew in place.
          EXPECT_FALSE(failure) << failure->to_string();
          EXPECT_EQ(setup.bytes_at(setup.content), "colors(frame,112)\nduration(5)\n");
          continue;
        }
        ASSERT_TRUE(failure);
        const std::string report = failure->to_string();
        EXPECT_EQ(report.rfind(setup.settings.string() + ": error: ", 0), 0u) << report;
        EXPECT_NE(report.find(std::strerror(error)), std::string::npos) << report;
        if (step == "sync_directory") {
          // The new file is in place; only its survival of a crash is in doubt.
          EXPECT_EQ(setup.bytes_at(setup.content), "colors(frame,112)\nduration(5)\n");
        } else {
          EXPECT_EQ(setup.bytes_at(setup.content), old_settings);
        }
      }
    }
  }
}

// The rewrite in place, when no new file can be made: each of its calls failing is reported
// with its reason, and nothing is left beside the file.
TEST(SaveFaults, EveryCallOfARewriteInPlaceThatFailsIsReported) {
  for (const Layout layout : {Layout::plain_file, Layout::symbolic_link}) {
    int total = 0;
    {
      SettingsDir clean(layout);
      FailNthCall counting(-1, EACCES, {"create"});
      ASSERT_FALSE(store::save_facts(new_settings(), clean.settings, counting));
      total = counting.calls();
      ASSERT_EQ(clean.bytes_at(clean.content), "colors(frame,112)\nduration(5)\n");
    }
    ASSERT_GE(total, 5) << "open, writes, truncate, sync, close";
    std::cout << "[ figure   ] " << total * 3 << " failures injected into a rewrite in place of "
              << total << " calls" << (layout == Layout::symbolic_link ? ", through a link" : "")
              << "\n";
    for (const int error : {EIO, ENOSPC, EACCES}) {
      for (int failing = 0; failing < total; ++failing) {
        SettingsDir setup(layout);
        const std::size_t files_before = setup.files_left();
        FailNthCall ops(failing, error, {"create"});
        const auto failure = store::save_facts(new_settings(), setup.settings, ops);
        const std::string step = ops.names.at(static_cast<std::size_t>(failing));
        SCOPED_TRACE(step + " failing with " + std::strerror(error));
        ASSERT_TRUE(failure);
        const std::string report = failure->to_string();
        EXPECT_EQ(report.rfind(setup.settings.string() + ": error: ", 0), 0u) << report;
        EXPECT_NE(report.find(std::strerror(error)), std::string::npos) << report;
        EXPECT_EQ(setup.files_left(), files_before);
        EXPECT_EQ(fs::is_symlink(setup.settings), layout == Layout::symbolic_link);
        if (step == "check_writable" || step == "open_for_writing") {
          EXPECT_EQ(setup.bytes_at(setup.content), old_settings);
        }
      }
    }
  }
}

// The directory goes away while the game runs: the quit cannot save, the terminal is given
// back first, then one report names the file and the reason.
class VanishingDirectory final : public app::Frontend, private console::Device {
 public:
  VanishingDirectory(fs::path dir, std::string_view keys) : dir_(std::move(dir)), inner_(keys) {}
  console::Device* open(std::string&) override { return this; }
  void restore() override { ++restores; }
  int restores = 0;

 private:
  void present(const console::Frame& frame) override { inner_.present(frame); }
  bool key_waiting() override { return inner_.key_waiting(); }
  void play_tone(std::uint16_t duration, int frequency) override {
    inner_.play_tone(duration, frequency);
  }
  console::KeyEvent read_key() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    return inner_.read_key();
  }
  fs::path dir_;
  console::HeadlessDevice inner_;
};

TEST(SaveFaults, ProgramReportsAFailedQuitAfterRestoringAndExitsOne) {
  TempDir dir;
  const fs::path gone = dir.path() / "game";
  fs::create_directory(gone);
  VanishingDirectory frontend(gone, "wmq");
  app::Program program(gone, std::make_unique<common::ScriptedRandom>(std::vector<double>{0.5}));
  std::ostringstream errors;
  EXPECT_EQ(app::run_program(frontend, program, errors), 1);
  EXPECT_EQ(frontend.restores, 1);
  EXPECT_EQ(
      errors.str(),
      "tiles.sys: error: could not save settings: cannot create file: No such file or directory\n");
}

// A settings file that is a link is written through it: the link stays, its target changes.
TEST(SaveFaults, QuitWritesThroughASymbolicLink) {
  SettingsDir setup(Layout::symbolic_link);
  std::ostringstream errors;
  app_testing::HeadlessFrontend frontend("s7\r\rq", app_testing::ScriptEnd::fails_the_test, errors);
  app::Program program(setup.dir.path(),
                       std::make_unique<common::ScriptedRandom>(std::vector<double>{0.5}));
  EXPECT_EQ(app::run_program(frontend, program, errors), 0) << errors.str();
  EXPECT_TRUE(fs::is_symlink(setup.settings));
  EXPECT_EQ(setup.bytes_at(setup.content), "colors(bkgrd,30)\nduration(7)\n");
  EXPECT_EQ(setup.files_left(), 2u) << "the link and its target, nothing beside them";
}

}  // namespace
