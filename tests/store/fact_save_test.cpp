#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "store/fact_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace store;

constexpr const char* old_content = "colors(bkgrd,30)\nduration(12)\n";

using testing_support::TempDir;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

unsigned mode_of(const fs::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  return info.st_mode & 07777;
}

FactStore settings() {
  FactStore facts;
  facts.add_fact(Colors{ColorItem::frame, 112});
  facts.add_fact(Duration{5});
  return facts;
}
constexpr const char* settings_text = "colors(frame,112)\nduration(5)\n";

enum class Step {
  create, set_mode, write, short_write, no_progress, sync, close, rename, sync_directory
};

// The real calls, except that one step fails.
class FailingOps : public SystemFileOps {
 public:
  FailingOps(Step step, int error) : step_(step), error_(error) {}

  FileResult<Created> create_unique(const fs::path& dir, std::string_view stem,
                                    unsigned mode) override {
    if (step_ == Step::create) return {{}, error_};
    return SystemFileOps::create_unique(dir, stem, mode);
  }
  int set_mode(int fd, unsigned mode) override {
    return step_ == Step::set_mode ? error_ : SystemFileOps::set_mode(fd, mode);
  }
  FileResult<std::size_t> write(int fd, std::string_view bytes) override {
    if (step_ == Step::write) return {0, error_};
    if (step_ == Step::no_progress) return {0, 0};
    if (step_ == Step::short_write) {
      if (wrote_part_) return {0, error_};
      wrote_part_ = true;
      return SystemFileOps::write(fd, bytes.substr(0, bytes.size() / 2));
    }
    return SystemFileOps::write(fd, bytes);
  }
  int sync(int fd) override { return step_ == Step::sync ? error_ : SystemFileOps::sync(fd); }
  int close(int fd) override {
    int real = SystemFileOps::close(fd);  // the descriptor is gone even when close reports EIO
    return step_ == Step::close ? error_ : real;
  }
  int rename(const fs::path& from, const fs::path& to) override {
    return step_ == Step::rename ? error_ : SystemFileOps::rename(from, to);
  }
  int sync_directory(const fs::path& dir) override {
    return step_ == Step::sync_directory ? error_ : SystemFileOps::sync_directory(dir);
  }

 private:
  Step step_;
  int error_;
  bool wrote_part_ = false;
};

struct Failure {
  Step step;
  int error;
  std::string reason;
  friend void PrintTo(const Failure& f, std::ostream* os) { *os << f.reason; }
};

const std::vector<Failure> failures = {
    {Step::create, EACCES, "cannot create file: Permission denied"},
    {Step::set_mode, EPERM, "cannot set mode: Operation not permitted"},
    {Step::write, EIO, "cannot write: Input/output error"},
    {Step::short_write, ENOSPC, "cannot write: No space left on device"},
    {Step::no_progress, 0, "cannot write: No space left on device"},
    {Step::sync, EIO, "cannot sync: Input/output error"},
    {Step::close, EDQUOT, "cannot close: Disk quota exceeded"},
    {Step::rename, EXDEV, "cannot rename: Invalid cross-device link"},
};

class SaveFailure : public testing::TestWithParam<Failure> {};

TEST_P(SaveFailure, LeavesTheOldFileAsItWas) {
  TempDir dir;
  write(dir / "tiles.sys", old_content);
  FailingOps ops(GetParam().step, GetParam().error);
  auto error = save_facts(settings(), dir / "tiles.sys", ops);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, GetParam().reason);
  EXPECT_EQ(read(dir / "tiles.sys"), old_content);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"tiles.sys"}));
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveFailure, testing::ValuesIn(failures));

// A new file takes its mode when created, so setting one is not a step here.
TEST(Save, FailureLeavesNoFileWhenThereWasNone) {
  for (const Failure& failure : failures) {
    if (failure.step == Step::set_mode) continue;
    TempDir dir;
    FailingOps ops(failure.step, failure.error);
    EXPECT_TRUE(save_facts(settings(), dir / "tiles.sys", ops)) << failure.reason;
    EXPECT_TRUE(dir.names().empty()) << failure.reason;
  }
}

// Past the rename the old content cannot come back; the save is still not known to last.
TEST(Save, FailedDirectorySyncIsReported) {
  TempDir dir;
  write(dir / "tiles.sys", old_content);
  FailingOps ops(Step::sync_directory, EIO);
  auto error = save_facts(settings(), dir / "tiles.sys", ops);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, "cannot sync directory: Input/output error");
  EXPECT_EQ(read(dir / "tiles.sys"), settings_text);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"tiles.sys"}));
}

TEST(Save, ReportNamesTheFileAsGiven) {
  TempDir dir;
  FailingOps ops(Step::write, ENOSPC);
  auto error = save_facts(settings(), dir / "tiles.sys", ops);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->to_string(),
            (dir / "tiles.sys").string() + ": error: cannot write: No space left on device");
}

TEST(Save, ReplacesTheFileAndLoadsBack) {
  TempDir dir;
  write(dir / "tiles.sys", old_content);
  ASSERT_FALSE(save_facts(settings(), dir / "tiles.sys"));
  EXPECT_EQ(read(dir / "tiles.sys"), settings_text);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"tiles.sys"}));
  FactStore back;
  ASSERT_FALSE(load_facts(back, dir / "tiles.sys"));
  EXPECT_EQ(back, settings());
}

TEST(Save, OnlyADurationGivesOneLine) {
  TempDir dir;
  FactStore facts;
  facts.add_fact(Duration{5});
  ASSERT_FALSE(save_facts(facts, dir / "tiles.sys"));
  EXPECT_EQ(read(dir / "tiles.sys"), "duration(5)\n");
}

TEST(Save, KeepsTheModeOfTheOldFileOrTakes0644) {
  TempDir dir;
  mode_t previous = ::umask(022);
  ASSERT_FALSE(save_facts(settings(), dir / "new.sys"));
  EXPECT_EQ(mode_of(dir / "new.sys"), 0644u);
  for (unsigned mode : {0600u, 0664u}) {  // 0664 is wider than the umask allows
    write(dir / "old.sys", old_content);
    fs::permissions(dir / "old.sys", static_cast<fs::perms>(mode));
    ASSERT_FALSE(save_facts(settings(), dir / "old.sys"));
    EXPECT_EQ(mode_of(dir / "old.sys"), mode);
  }
  ::umask(previous);
}

TEST(Save, WritesThroughSymbolicLinks) {
  TempDir dir;
  fs::create_directory(dir / "keep");
  write(dir / "keep" / "real.sys", old_content);
  fs::create_symlink("real.sys", dir / "keep" / "hop.sys");  // relative to its own directory
  fs::create_symlink("keep/hop.sys", dir / "tiles.sys");
  ASSERT_FALSE(save_facts(settings(), dir / "tiles.sys"));
  EXPECT_TRUE(fs::is_symlink(dir / "tiles.sys"));
  EXPECT_TRUE(fs::is_symlink(dir / "keep" / "hop.sys"));
  EXPECT_EQ(read(dir / "keep" / "real.sys"), settings_text);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"keep", "tiles.sys"}));
}

TEST(Save, DanglingLinkCreatesItsTarget) {
  TempDir dir;
  fs::create_symlink(dir / "real.sys", dir / "tiles.sys");
  ASSERT_FALSE(save_facts(settings(), dir / "tiles.sys"));
  EXPECT_TRUE(fs::is_symlink(dir / "tiles.sys"));
  EXPECT_EQ(read(dir / "real.sys"), settings_text);
}

TEST(Save, LinkLoopFailsAndCreatesNothing) {
  TempDir dir;
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  auto error = save_facts(settings(), dir / "a");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, "cannot follow link: Too many levels of symbolic links");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"a", "b"}));
}

TEST(Load, MissingFile) {
  TempDir dir;
  EXPECT_FALSE(file_exists(dir / "tiles.sys"));
  FactStore facts;
  auto error = load_facts(facts, dir / "tiles.sys");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->to_string(),
            (dir / "tiles.sys").string() + ": error: cannot read: No such file or directory");
}

TEST(Load, ReportsTheLineOfAFile) {
  TempDir dir;
  write(dir / "tiletune.dmz", "factor(5)\noctave(1)\nnotes([10,440,10 ,0])\n");
  EXPECT_TRUE(file_exists(dir / "tiletune.dmz"));
  FactStore facts;
  auto error = load_facts(facts, dir / "tiletune.dmz");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 3);
  EXPECT_EQ(error->column, 17);
  EXPECT_EQ(error->message, "expected ',' or ']'");
}

}  // namespace
