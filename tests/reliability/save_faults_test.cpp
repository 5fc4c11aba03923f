// A save that fails at any one of its file-system calls leaves the old settings as they were
// and says which file and why; end to end, the program reports it after giving back the
// terminal and exits 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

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
using store::FileError;
using store::FileResult;
using testing_support::TempDir;

ino_t inode_of(const fs::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_ino;
}

constexpr std::string_view old_settings = "colors(bkgrd,30)\nduration(12)\n";

store::FactStore new_settings() {
  store::FactStore facts;
  facts.add_fact(store::Colors{store::ColorItem::frame, 112});
  facts.add_fact(store::Duration{5});
  return facts;
}

// The real calls, numbered; the one numbered `failing` fails with `error` instead of being
// made. Every call named in `refused` fails with EACCES, as in a directory the user may not
// write. Only calls that can fail count; the look-ups only report what is there.
class FailNthCall : public store::SystemFileOps {
 public:
  explicit FailNthCall(int failing = -1, int error = 0, std::set<std::string> refused = {})
      : failing_(failing), error_(FileError::of_errno(error)), refused_(std::move(refused)) {}
  int calls() const { return calls_; }
  std::vector<std::string> names;

  FileError check_writable(const fs::path& file) override {
    if (auto error = fails("check_writable")) return *error;
    return SystemFileOps::check_writable(file);
  }
  FileResult<int> create_unnamed(const fs::path& dir, unsigned mode) override {
    if (auto error = fails("create")) return {-1, *error};
    return SystemFileOps::create_unnamed(dir, mode);
  }
  FileResult<fs::path> name_unnamed(int fd, const fs::path& dir, std::string_view stem) override {
    if (auto error = fails("name")) return {{}, *error};
    return SystemFileOps::name_unnamed(fd, dir, stem);
  }
  FileResult<Created> create_unique(const fs::path& dir, std::string_view stem,
                                    unsigned mode) override {
    if (auto error = fails("create")) return {{}, *error};
    return SystemFileOps::create_unique(dir, stem, mode);
  }
  FileResult<int> open_for_writing(const fs::path& file) override {
    if (auto error = fails("open_for_writing")) return {-1, *error};
    return SystemFileOps::open_for_writing(file);
  }
  FileError lock(int fd) override {
    if (auto error = fails("lock")) return *error;
    return SystemFileOps::lock(fd);
  }
  FileResult<std::string> read_all(int fd) override {
    if (auto error = fails("read")) return {{}, *error};
    return SystemFileOps::read_all(fd);
  }
  FileError set_mode(int fd, unsigned mode) override {
    if (auto error = fails("set_mode")) return *error;
    return SystemFileOps::set_mode(fd, mode);
  }
  FileResult<std::size_t> write_at(int fd, std::string_view bytes, std::uint64_t offset) override {
    // A short write first, so that the rest is a call of its own.
    if (auto error = fails("write")) return {0, *error};
    return SystemFileOps::write_at(fd, bytes.substr(0, std::max<std::size_t>(1, bytes.size() / 2)),
                                   offset);
  }
  FileError truncate(int fd, std::uint64_t size) override {
    if (auto error = fails("truncate")) return *error;
    return SystemFileOps::truncate(fd, size);
  }
  FileError sync(int fd) override {
    if (auto error = fails("sync")) return *error;
    return SystemFileOps::sync(fd);
  }
  FileError close(int fd) override {
    const FileError real = SystemFileOps::close(fd);  // the descriptor is gone even when it fails
    if (auto error = fails("close")) return *error;
    return real;
  }
  FileError rename(const fs::path& from, const fs::path& to) override {
    if (auto error = fails("rename")) return *error;
    return SystemFileOps::rename(from, to);
  }
  FileError sync_directory(const fs::path& dir) override {
    if (auto error = fails("sync_directory")) return *error;
    return SystemFileOps::sync_directory(dir);
  }

 private:
  std::optional<FileError> fails(const char* name) {
    if (refused_.count(name)) return FileError::of_errno(EACCES);
    names.push_back(name);
    if (calls_++ == failing_) return error_;
    return std::nullopt;
  }
  int failing_;
  FileError error_;
  std::set<std::string> refused_;
  int calls_ = 0;
};

enum class Layout { plain_file, symbolic_link };

struct SettingsDir {
  TempDir dir;
  fs::path settings;  // what the program opens
  fs::path content;   // where the bytes live

  explicit SettingsDir(Layout layout, std::string_view old = old_settings)
      : settings(dir.path() / "tiles.sys"), content(settings) {
    if (layout == Layout::symbolic_link) {
      fs::create_directory(dir.path() / "real");
      content = dir.path() / "real" / "settings.txt";
      fs::create_symlink("real/settings.txt", settings);
    }
    std::ofstream(content, std::ios::binary) << old;
  }
  std::string bytes_at(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::string now() const { return bytes_at(content); }
  // Every file left in the directories, the settings among them.
  std::size_t files_left() const {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      if (!entry.is_directory()) ++count;
    }
    return count;
  }
};

constexpr std::string_view saved_text = "colors(frame,112)\nduration(5)\n";

// What a save left after one call failed.
enum class Expect { old_kept, new_in_place, saved };

// Every fallible call of a save failing in turn, with each error, into a plain file and
// through a link: the report names the file and the reason, nothing is left beside the file,
// the link stays a link, and the file holds what `expect` says.
void sweep_failures(const std::string& what, std::string_view old,
                    const std::set<std::string>& refused, int least_calls,
                    const std::function<Expect(const std::string& step, int error)>& expect) {
  for (const Layout layout : {Layout::plain_file, Layout::symbolic_link}) {
    const std::string through = layout == Layout::symbolic_link ? ", through a link" : "";
    int total = 0;
    {
      SettingsDir clean(layout, old);
      FailNthCall counting(-1, 0, refused);
      ASSERT_FALSE(store::save_facts(new_settings(), clean.settings, counting));
      total = counting.calls();
      ASSERT_EQ(clean.now(), saved_text);
    }
    ASSERT_GE(total, least_calls) << what;
    std::cout << "[ figure   ] " << total * 3 << " failures injected into " << what << " of "
              << total << " calls" << through << "\n";
    for (const int error : {EIO, ENOSPC, EACCES}) {
      for (int failing = 0; failing < total; ++failing) {
        SettingsDir setup(layout, old);
        const std::size_t files_before = setup.files_left();
        FailNthCall ops(failing, error, refused);
        const auto failure = store::save_facts(new_settings(), setup.settings, ops);
        const std::string step = ops.names.at(static_cast<std::size_t>(failing));
        SCOPED_TRACE(what + ": " + step + " failing with " + std::strerror(error) + through);
        EXPECT_EQ(fs::is_symlink(setup.settings), layout == Layout::symbolic_link);
        EXPECT_EQ(setup.files_left(), files_before) << "a half-written file was left";
        const Expect expected = expect(step, error);
        if (expected == Expect::saved) {
          EXPECT_FALSE(failure) << failure->to_string();
          EXPECT_EQ(setup.now(), saved_text);
          continue;
        }
        ASSERT_TRUE(failure);
        const std::string report = failure->to_string();
        EXPECT_EQ(report.rfind(setup.settings.string() + ": error: ", 0), 0u) << report;
        EXPECT_NE(report.find(std::strerror(error)), std::string::npos) << report;
        if (expected == Expect::new_in_place) {
          EXPECT_EQ(setup.now(), saved_text);
          EXPECT_EQ(failure->left, store::Left::new_content);
        } else {
          EXPECT_EQ(setup.now(), old);
          EXPECT_EQ(failure->left, store::Left::as_it_was);
        }
      }
    }
  }
}

// Only a directory that refuses new files (EACCES here) sends the save to a rewrite in place.
TEST(SaveFaults, EveryCallThatFailsLeavesTheOldSettingsAndNamesFileAndReason) {
  sweep_failures("a save", old_settings, {}, 6, [](const std::string& step, int error) {
    if (step == "create" && error == EACCES) return Expect::saved;  // rewritten in place
    if (step == "sync_directory") return Expect::new_in_place;      // only a crash could undo it
    return Expect::old_kept;
  });
}

// The rewrite in place, over a shorter file so that it grows: a failure on the way puts the
// old bytes back; a close that fails after the sync leaves the new content.
TEST(SaveFaults, EveryCallOfARewriteInPlaceThatFailsIsReportedAndUndone) {
  sweep_failures("a rewrite in place", "duration(1)\n", {"create"}, 9,
                 [](const std::string& step, int) {
                   return step == "close" ? Expect::new_in_place : Expect::old_kept;
                 });
}

// A directory that takes no new file: only a refusal (permission, a read-only mount) makes
// the save write in place; a full disk, a quota, a descriptor limit or an I/O error would fail
// that rewrite part-way too, so the old file is left alone. A file system without unnamed
// files (O_TMPFILE) names its new file at once instead.
TEST(SaveFaults, WhyNoNewFileCouldBeMadeDecidesTheWay) {
  struct Case {
    int error;
    bool unnamed_only;  // only the unnamed file fails; the named one can be made
    Expect expect;
  };
  const std::vector<Case> cases = {
      {ENOSPC, false, Expect::old_kept},     {EDQUOT, false, Expect::old_kept},
      {EMFILE, false, Expect::old_kept},     {EIO, false, Expect::old_kept},
      {EACCES, false, Expect::new_in_place}, {EPERM, false, Expect::new_in_place},
      {EROFS, false, Expect::new_in_place},  {EOPNOTSUPP, true, Expect::saved},
      {EISDIR, true, Expect::saved},         {EINVAL, true, Expect::saved},
  };
  class NoNewFile : public store::SystemFileOps {
   public:
    NoNewFile(int error, bool unnamed_only)
        : error_(FileError::of_errno(error)), unnamed_only_(unnamed_only) {}
    FileResult<int> create_unnamed(const fs::path&, unsigned) override { return {-1, error_}; }
    FileResult<Created> create_unique(const fs::path& dir, std::string_view stem,
                                      unsigned mode) override {
      if (unnamed_only_) return SystemFileOps::create_unique(dir, stem, mode);
      return {{}, error_};
    }

   private:
    FileError error_;
    bool unnamed_only_;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    SettingsDir setup(Layout::plain_file);
    const ino_t inode = inode_of(setup.settings);
    NoNewFile ops(c.error, c.unnamed_only);
    const auto failure = store::save_facts(new_settings(), setup.settings, ops);
    EXPECT_EQ(setup.files_left(), 1u);
    if (c.expect == Expect::old_kept) {
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->reason, std::string("cannot create file: ") + std::strerror(c.error));
      EXPECT_EQ(failure->left, store::Left::as_it_was);
      EXPECT_TRUE(failure->had_file);
      EXPECT_EQ(setup.now(), old_settings);
      continue;
    }
    EXPECT_FALSE(failure) << failure->to_string();
    EXPECT_EQ(setup.now(), saved_text);
    // In place keeps the inode; a new file renamed over the old one brings its own.
    EXPECT_EQ(inode_of(setup.settings) == inode, c.expect == Expect::new_in_place);
  }
}

// Two games rewriting in place at once: the second save, made while the first holds the file
// between its write and its truncate, waits for it, and the file ends as one of the two.
TEST(SaveFaults, ASecondRewriteInPlaceWaitsForTheFirstToEnd) {
  store::FactStore longer = new_settings();
  for (int i = 0; i < 10; ++i)
    longer.add_fact(store::Colors{store::ColorItem::bkgrd, static_cast<std::int16_t>(i)});
  SettingsDir setup(Layout::plain_file);
  std::optional<std::thread> second;
  std::optional<store::SaveError> second_failure;
  class SecondSaveAtTruncate : public FailNthCall {
   public:
    explicit SecondSaveAtTruncate(std::function<void()> at_truncate)
        : FailNthCall(-1, 0, {"create"}), at_truncate_(std::move(at_truncate)) {}
    FileError truncate(int fd, std::uint64_t size) override {
      if (at_truncate_) std::exchange(at_truncate_, nullptr)();
      return FailNthCall::truncate(fd, size);
    }

   private:
    std::function<void()> at_truncate_;
  };
  SecondSaveAtTruncate first([&] {
    second.emplace([&] {
      FailNthCall ops(-1, 0, {"create"});
      second_failure = store::save_facts(new_settings(), setup.settings, ops);
    });
    // Time for the second save to get as far as it can: without the lock, to its end.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  const auto first_failure = store::save_facts(longer, setup.settings, first);
  second->join();
  EXPECT_FALSE(first_failure) << first_failure->to_string();
  EXPECT_FALSE(second_failure) << second_failure->to_string();
  EXPECT_EQ(setup.now(), saved_text) << "the second save, made after the first";
  EXPECT_EQ(setup.files_left(), 1u);
}

// A disk that fills as the file grows: writes past the old file's end go in short and then
// fail with ENOSPC, writes over its old bytes take no new room. With `for_good`, every write
// and truncate fails once one has failed, so the old bytes cannot go back either.
class DiskFillsUp : public store::SystemFileOps {
 public:
  DiskFillsUp(std::uint64_t room, bool for_good) : room_(room), for_good_(for_good) {}
  FileResult<int> create_unnamed(const fs::path&, unsigned) override { return {-1, refusal()}; }
  FileResult<Created> create_unique(const fs::path&, std::string_view, unsigned) override {
    return {{}, refusal()};
  }
  FileResult<std::size_t> write_at(int fd, std::string_view bytes, std::uint64_t offset) override {
    if (full_ && for_good_) return {0, FileError::of_errno(ENOSPC)};
    const std::uint64_t end = offset + bytes.size();
    if (end > room_) {
      if (offset >= room_) {
        full_ = true;
        return {0, FileError::of_errno(ENOSPC)};
      }
      bytes = bytes.substr(0, static_cast<std::size_t>(room_ - offset));
    }
    return SystemFileOps::write_at(fd, bytes, offset);
  }
  FileError truncate(int fd, std::uint64_t size) override {
    if (full_ && for_good_) return FileError::of_errno(EIO);
    return SystemFileOps::truncate(fd, size);
  }

 private:
  static FileError refusal() { return FileError::of_errno(EACCES); }
  std::uint64_t room_;
  bool for_good_;
  bool full_ = false;
};

TEST(SaveFaults, AShortWriteThenAFullDiskInPlaceLeavesTheOldBytesOrSaysTheFileChanged) {
  store::FactStore longer = new_settings();
  for (int i = 0; i < 200; ++i)
    longer.add_fact(store::Colors{store::ColorItem::bkgrd, static_cast<std::int16_t>(i % 8)});
  for (const bool for_good : {false, true}) {
    SCOPED_TRACE(for_good ? "nothing can be written back" : "the old bytes can be written back");
    SettingsDir setup(Layout::plain_file);
    DiskFillsUp ops(old_settings.size() + 100, for_good);
    const auto failure = store::save_facts(longer, setup.settings, ops);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, "cannot write: No space left on device");
    if (!for_good) {
      EXPECT_EQ(failure->left, store::Left::as_it_was);
      EXPECT_EQ(setup.now(), old_settings);
      continue;
    }
    // The first write past the end went in short: the old bytes are whole, the rest is not.
    EXPECT_EQ(failure->left, store::Left::maybe_damaged);
    EXPECT_EQ(setup.now().substr(0, old_settings.size()), old_settings);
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
