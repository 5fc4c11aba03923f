/*
 * Runs save_facts and load_facts on real files in temporary directories. The failure tests pass a
 * FailingOps, which forwards to the real system calls but makes chosen steps fail, and then check
 * three things: the reported reason, the bytes left under the file's name, and that no extra file
 * stays in the directory. They cover both ways to make the new file, unnamed or named at once, and
 * the rewrite in place used when no new file can be created. The other tests use the real calls
 * for modes, links, locking and size limits.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "store/fact_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace store;

// Differs from settings_text in both lines but has the same length, 30 bytes, so only the content
// tells which of the two a file holds.
constexpr const char* old_content = "colors(bkgrd,30)\nduration(12)\n";

using testing_support::TempDir;

// Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
// empty string, which then fails the caller's comparison.
std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces any earlier content. The stream is a temporary that closes at the end of the statement,
// so the bytes have reached the file on return.
void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

unsigned mode_of(const fs::path& file) {
  struct stat info {};
  ::stat(file.c_str(), &info);
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
  return info.st_mode & 07777;
}

FactStore settings() {
  FactStore facts;
  facts.add_fact(Colors{ColorItem::frame, 112});
  facts.add_fact(Duration{5});
  return facts;
}
// The text settings() must be saved as; change the two together. The locking test below also cuts
// it at byte 14.
constexpr const char* settings_text = "colors(frame,112)\nduration(5)\n";

// Most steps name the call that reports the error. short_write, no_progress and no_unnamed_files
// change how a call behaves instead.
enum class Step {
  create,
  set_mode,
  write,
  short_write,
  no_progress,
  sync,
  name,
  close,
  rename,
  sync_directory,
  open_for_writing,
  truncate,
  no_unnamed_files,  // a file system without unnamed files: the save names its new file at once
};

// The real calls, except that the given steps fail.
class FailingOps : public SystemFileOps {
 public:
  // All failing steps share this one error; create_error can give creation another.
  FailingOps(std::set<Step> steps, int error)
      : steps_(std::move(steps)), error_(FileError::of_errno(error)) {}
  FailingOps(Step step, int error) : FailingOps(std::set<Step>{step}, error) {}
  // What a failing create fails with, when not the others' error.
  std::optional<FileError> create_error;

  FileResult<Created> create_unique(const fs::path& dir, std::string_view stem,
                                    unsigned mode) override {
    if (failing(Step::create)) return {{}, create_error.value_or(error_)};
    return SystemFileOps::create_unique(dir, stem, mode);
  }
  FileResult<int> create_unnamed(const fs::path& dir, unsigned mode) override {
    // Tested before Step::create. With both steps set, the save first learns that unnamed files
    // are not supported, goes on to create_unique and meets the error there.
    if (failing(Step::no_unnamed_files)) return {-1, not_supported};
    if (failing(Step::create)) return {-1, create_error.value_or(error_)};
    return SystemFileOps::create_unnamed(dir, mode);
  }
  FileResult<fs::path> name_unnamed(int fd, const fs::path& dir, std::string_view stem) override {
    if (failing(Step::name)) return {{}, error_};
    return SystemFileOps::name_unnamed(fd, dir, stem);
  }
  FileResult<int> open_for_writing(const fs::path& file) override {
    if (failing(Step::open_for_writing)) return {-1, error_};
    return SystemFileOps::open_for_writing(file);
  }
  FileError set_mode(int fd, unsigned mode) override {
    return failing(Step::set_mode) ? error_ : SystemFileOps::set_mode(fd, mode);
  }
  FileResult<std::size_t> write_at(int fd, std::string_view bytes, std::uint64_t offset) override {
    if (failing(Step::write)) return {0, error_};
    // Zero bytes and no error: a save that just kept trying until all was written would never end.
    if (failing(Step::no_progress)) return {0, {}};
    // The first call really writes half, 15 bytes when given 30, and each later call fails. That
    // includes any attempt to put the old bytes back, so the file may stay half new.
    if (failing(Step::short_write)) {
      if (wrote_part_) return {0, error_};
      wrote_part_ = true;
      return SystemFileOps::write_at(fd, bytes.substr(0, bytes.size() / 2), offset);
    }
    return SystemFileOps::write_at(fd, bytes, offset);
  }
  FileError truncate(int fd, std::uint64_t size) override {
    return failing(Step::truncate) ? error_ : SystemFileOps::truncate(fd, size);
  }
  FileError sync(int fd) override { return failing(Step::sync) ? error_ : SystemFileOps::sync(fd); }
  FileError close(int fd) override {
    auto real = SystemFileOps::close(fd);  // the descriptor is gone even when close reports EIO
    return failing(Step::close) ? error_ : real;
  }
  FileError rename(const fs::path& from, const fs::path& to) override {
    return failing(Step::rename) ? error_ : SystemFileOps::rename(from, to);
  }
  FileError sync_directory(const fs::path& dir) override {
    return failing(Step::sync_directory) ? error_ : SystemFileOps::sync_directory(dir);
  }

 private:
  bool failing(Step step) const { return steps_.count(step) != 0; }
  std::set<Step> steps_;
  FileError error_;
  // Set by the first short write and never cleared, so each save needs a FailingOps of its own.
  bool wrote_part_ = false;
};

// The reason is the whole expected text, the step's own words and then the system's text for the
// error. no_progress has error 0, as the save itself must report a write that gets nowhere as a
// full disk.
struct Failure {
  Step step;
  int error;
  std::string reason;
  friend void PrintTo(const Failure& f, std::ostream* os) { *os << f.reason; }
};

// Failures of the new file; a failed creation is followed by a rewrite in place when there
// is an old file (below).
const std::vector<Failure> failures = {
    {Step::create, EACCES, "cannot create file: Permission denied"},
    {Step::set_mode, EPERM, "cannot set mode: Operation not permitted"},
    {Step::write, EIO, "cannot write: Input/output error"},
    {Step::short_write, ENOSPC, "cannot write: No space left on device"},
    {Step::no_progress, 0, "cannot write: No space left on device"},
    {Step::sync, EIO, "cannot sync: Input/output error"},
    {Step::name, ENOSPC, "cannot name file: No space left on device"},
    {Step::close, EDQUOT, "cannot close: Disk quota exceeded"},
    {Step::rename, EXDEV, "cannot rename: Invalid cross-device link"},
};

// Every failure, with unnamed new files and without them.
struct WayAndFailure {
  bool unnamed;
  Failure failure;
  friend void PrintTo(const WayAndFailure& c, std::ostream* os) {
    *os << c.failure.reason << (c.unnamed ? "" : ", named at once");
  }
};

// Pairs the nine failures with both ways of making the file. The named way has no naming step,
// which gives 9 + 8 = 17 cases with creation and 8 + 7 = 15 without.
std::vector<WayAndFailure> both_ways(bool with_create) {
  std::vector<WayAndFailure> cases;
  for (bool unnamed : {true, false}) {
    for (const Failure& f : failures) {
      // With an old file present, a refused creation may still end in a good save by rewriting in
      // place, so the caller decides whether this row belongs.
      if (f.step == Step::create && !with_create) continue;
      if (f.step == Step::name && !unnamed) continue;  // a file made with its name needs none
      cases.push_back({unnamed, f});
    }
  }
  return cases;
}

std::set<Step> steps_of(const WayAndFailure& c) {
  std::set<Step> steps{c.failure.step};
  // Makes create_unnamed report that it is not supported, which sends the save to create_unique.
  if (!c.unnamed) steps.insert(Step::no_unnamed_files);
  return steps;
}

class SaveFailure : public testing::TestWithParam<WayAndFailure> {};

TEST_P(SaveFailure, LeavesTheOldFileAsItWas) {
  TempDir dir;
  write(dir / "tiles.sys", old_content);
  FailingOps ops(steps_of(GetParam()), GetParam().failure.error);
  auto error = save_facts(settings(), dir / "tiles.sys", ops);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, GetParam().failure.reason);
  EXPECT_EQ(read(dir / "tiles.sys"), old_content);
  // The exact set of names shows that the half-made new file was removed.
  EXPECT_EQ(dir.names(), (std::set<std::string>{"tiles.sys"}));
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveFailure, testing::ValuesIn(both_ways(false)));

// The directory refuses a new file beside the old one (no permission, a read-only mount): the
// old file is written anew through its own name, keeping its inode and mode.
TEST(Save, WithoutANewFileTheOldOneIsRewrittenInPlace) {
  // The new text has 30 bytes. The first old text has 46, so its tail must be cut off; the second
  // has 12, so the file must grow.
  for (const std::string& old_text :
       {std::string(old_content) + "colors(frame,7)\n", std::string("duration(1)\n")}) {
    for (const int error : {EACCES, EPERM, EROFS}) {
      for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(std::string(std::strerror(error)) + (unnamed ? "" : ", named at once") +
                     ", old " + old_text);
        TempDir dir;
        write(dir / "tiles.sys", old_text);
        // 0640 is not the 0644 a new file gets, so a replaced file would show in its mode.
        fs::permissions(dir / "tiles.sys", static_cast<fs::perms>(0640));
        struct stat before {};
        ::stat((dir / "tiles.sys").c_str(), &before);
        // Only creation fails; the steps of the rewrite itself use the real calls.
        std::set<Step> steps{Step::create};
        if (!unnamed) steps.insert(Step::no_unnamed_files);
        FailingOps ops(steps, error);
        auto failure = save_facts(settings(), dir / "tiles.sys", ops);
        EXPECT_FALSE(failure) << failure->reason;
        EXPECT_EQ(read(dir / "tiles.sys"), settings_text);
        struct stat after {};
        ::stat((dir / "tiles.sys").c_str(), &after);
        // A new file renamed over the old one would have another inode.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(mode_of(dir / "tiles.sys"), 0640u);
        EXPECT_EQ(dir.names(), (std::set<std::string>{"tiles.sys"}));
      }
    }
  }
}

// The rewrite in place is the last way: when it fails too, the report says why and what it
// left. A failure before any byte went in, or one after which the old bytes went back, leaves
// the old content; a call that keeps failing may not let them go back.
TEST(Save, AFailedRewriteInPlaceIsReported) {
  struct Case {
    Step step;
    int error;
    std::string reason;
    Left left;
  };
  // A plain write failure hits the first call, before any byte is in. After a short write, a
  // failed truncate or a failed sync new bytes are in the file, and the same step fails again
  // during the repair. By the time of close the new bytes are all written. Old and new text are
  // equally long, so the truncate row relies on the save truncating even then.
  const std::vector<Case> cases = {
      {Step::open_for_writing, EACCES, "cannot open for writing: Permission denied",
       Left::as_it_was},
      {Step::write, EIO, "cannot write: Input/output error", Left::as_it_was},
      {Step::no_progress, 0, "cannot write: No space left on device", Left::as_it_was},
      {Step::short_write, ENOSPC, "cannot write: No space left on device", Left::maybe_damaged},
      {Step::truncate, EIO, "cannot truncate: Input/output error", Left::maybe_damaged},
      {Step::sync, EIO, "cannot sync: Input/output error", Left::maybe_damaged},
      {Step::close, EDQUOT, "cannot close: Disk quota exceeded", Left::new_content},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TempDir dir;
    write(dir / "tiles.sys", old_content);
    FailingOps ops({Step::create, c.step}, c.error);
    // Creation must be refused for lack of permission, which is known from the test above to lead
    // to the rewrite; c.error belongs to the second failing step and may be EIO or even 0.
    ops.create_error = FileError::of_errno(EACCES);
    auto failure = save_facts(settings(), dir / "tiles.sys", ops);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, c.reason);
    EXPECT_EQ(failure->left, c.left);
    EXPECT_TRUE(failure->had_file);
    // Only this outcome promises certain bytes; after maybe_damaged the content is left open.
    if (c.left == Left::as_it_was) {
      EXPECT_EQ(read(dir / "tiles.sys"), old_content);
    }
    EXPECT_EQ(dir.names(), (std::set<std::string>{"tiles.sys"}));
  }
}

// A new file takes its mode when created, so setting one is not a step here.
TEST(Save, FailureLeavesNoFileWhenThereWasNone) {
  // Creation is included here: with no old file there is nothing to rewrite in place, so a refused
  // creation fails the save. That leaves 15 of the 17 cases once the two for set_mode are skipped.
  for (const WayAndFailure& c : both_ways(true)) {
    if (c.failure.step == Step::set_mode) continue;
    TempDir dir;
    FailingOps ops(steps_of(c), c.failure.error);
    EXPECT_TRUE(save_facts(settings(), dir / "tiles.sys", ops)) << c.failure.reason;
    EXPECT_TRUE(dir.names().empty()) << c.failure.reason;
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
  // The rename comes before the directory sync, so the new content is already under the file's
  // name when the error is reported.
  EXPECT_EQ(read(dir / "tiles.sys"), settings_text);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"tiles.sys"}));
}

TEST(Save, ReportNamesTheFileAsGiven) {
  TempDir dir;
  FailingOps ops(Step::write, ENOSPC);
  auto error = save_facts(settings(), dir / "tiles.sys", ops);
  ASSERT_TRUE(error);
  // A save error has no line or column, so the reason follows the path directly.
  EXPECT_EQ(error->to_string(),
            (dir / "tiles.sys").string() + ": error: cannot write: No space left on device");
}

TEST(Save, ReplacesTheFileAndLoadsBack) {
  TempDir dir;
  write(dir / "tiles.sys", old_content);
  // Called without ops, so the real system calls do the work.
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
  // Kinds without facts leave neither a line nor a blank in the text.
  EXPECT_EQ(read(dir / "tiles.sys"), "duration(5)\n");
}

TEST(Save, KeepsTheModeOfTheOldFileOrTakes0644) {
  TempDir dir;
  // The umask belongs to the whole process. Fixing it at 022 makes the expected modes independent
  // of the shell that starts the test; the old value is put back at the end.
  mode_t previous = ::umask(022);
  ASSERT_FALSE(save_facts(settings(), dir / "new.sys"));
  EXPECT_EQ(mode_of(dir / "new.sys"), 0644u);
  // Creation alone would cut 0664 down to 0644 under umask 022, so the mode has to be set on the
  // new file afterwards.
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
  // The chain is tiles.sys to keep/hop.sys to keep/real.sys. Resolving "real.sys" from the top
  // directory instead of from keep would create a stray file there, which the last check would
  // find.
  fs::create_symlink("keep/hop.sys", dir / "tiles.sys");
  ASSERT_FALSE(save_facts(settings(), dir / "tiles.sys"));
  // A rename onto the link's own name would have put a plain file in its place.
  EXPECT_TRUE(fs::is_symlink(dir / "tiles.sys"));
  EXPECT_TRUE(fs::is_symlink(dir / "keep" / "hop.sys"));
  EXPECT_EQ(read(dir / "keep" / "real.sys"), settings_text);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"keep", "tiles.sys"}));
}

TEST(Save, DanglingLinkCreatesItsTarget) {
  TempDir dir;
  // The target does not exist yet; the save must create it there and leave the link alone.
  fs::create_symlink(dir / "real.sys", dir / "tiles.sys");
  ASSERT_FALSE(save_facts(settings(), dir / "tiles.sys"));
  EXPECT_TRUE(fs::is_symlink(dir / "tiles.sys"));
  EXPECT_EQ(read(dir / "real.sys"), settings_text);
}

TEST(Save, LinkLoopFailsAndCreatesNothing) {
  TempDir dir;
  // Each link points to the other, so following them never reaches a file, and the save has to
  // give up with an error.
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  auto error = save_facts(settings(), dir / "a");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->reason, "cannot follow link: Too many levels of symbolic links");
  EXPECT_EQ(dir.names(), (std::set<std::string>{"a", "b"}));
}

// A game rewriting the file in place holds its lock from the first byte to the sync: a game
// starting meanwhile reads it once the lock is let go, and so sees the new content whole.
TEST(Load, WaitsForARewriteInPlaceToEnd) {
  TempDir dir;
  write(dir / "tiles.sys", old_content);
  const int writer = ::open((dir / "tiles.sys").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  // A flock lock belongs to the open file, not to the process, so it also holds back the loader's
  // own open in another thread of this test.
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  ASSERT_EQ(::pwrite(writer, "colors(frame,1", 14, 0), 14);  // half-way: no line reads
  FactStore facts;
  std::optional<LoadError> error;
  // The thread writes facts and error by reference; they may be read only after join.
  std::thread reader([&] { error = load_facts(facts, dir / "tiles.sys"); });
  // Gives the reader time to reach the lock. If it comes later it finds the finished file, so a
  // slow machine cannot make the test fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const std::string rest = std::string(settings_text).substr(14);
  ASSERT_EQ(::pwrite(writer, rest.data(), rest.size(), 14), static_cast<ssize_t>(rest.size()));
  ASSERT_EQ(::ftruncate(writer, static_cast<off_t>(std::string(settings_text).size())), 0);
  ::close(writer);  // lets the lock go
  reader.join();
  EXPECT_FALSE(error) << error->to_string();
  // A load that had not waited would have stored other facts than these.
  EXPECT_EQ(facts, settings());
}

// Past 64 MiB a file is refused before it is read, with its size; up to it, it is read.
TEST(Load, AFileLargerThanAnySensibleOneIsRefusedUnread) {
  struct Case {
    std::uintmax_t size;
    std::string message;  // empty: read (and, being all zero bytes, found wrong at 1:1)
  };
  // The limit itself is still accepted. One byte more is shown as 64.1 MiB, rounded up, so that
  // the message does not name a size that is allowed. The shifts are done in uintmax_t because 3
  // << 30 does not fit a 32-bit int.
  const std::vector<Case> cases = {
      {std::uintmax_t{64} << 20, ""},
      {(std::uintmax_t{64} << 20) + 1, "file too large (64.1 MiB)"},
      {std::uintmax_t{3} << 30, "file too large (3 GiB)"},
      {std::uintmax_t{100} << 30, "file too large (100 GiB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    write(dir / "tiletune.dmz", "");
    // Growing the empty file this way fills it with zero bytes; a file system with sparse files
    // stores almost nothing, so even 100 GiB needs no room.
    fs::resize_file(dir / "tiletune.dmz", c.size);
    FactStore facts;
    auto error = load_facts(facts, dir / "tiletune.dmz");
    ASSERT_TRUE(error);
    if (c.message.empty()) {
      EXPECT_EQ(error->line, 1);
    } else {
      EXPECT_EQ(error->to_string(), (dir / "tiletune.dmz").string() + ": error: " + c.message);
    }
  }
}

TEST(Load, MissingFile) {
  TempDir dir;
  EXPECT_FALSE(file_exists(dir / "tiles.sys"));
  FactStore facts;
  auto error = load_facts(facts, dir / "tiles.sys");
  ASSERT_TRUE(error);
  // Nothing was parsed, so the report has no line or column, unlike one for a bad line.
  EXPECT_EQ(error->to_string(),
            (dir / "tiles.sys").string() + ": error: cannot read: No such file or directory");
}

TEST(Load, ReportsTheLineOfAFile) {
  TempDir dir;
  // In the third line the blank after the second 10 stands at column 17: "notes([" takes 7,
  // "10,440," another 7, and "10" fills 15 and 16. A blank may come before an integer but not
  // after one.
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
