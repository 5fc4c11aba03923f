// The file operations at their own edges: the descriptors they are given and the names they
// may take.
#include "store/file_ops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "store/fact_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

store::FactStore settings() {
  store::FactStore facts;
  facts.add_fact(store::Duration{5});
  return facts;
}

// A file system without unnamed files: every new file is named at once.
class WithoutUnnamedFiles : public store::SystemFileOps {
 public:
  store::FileResult<int> create_unnamed(const fs::path&, unsigned) override {
    return {-1, store::not_supported};
  }
};

// Standard input closed for the length of a test: the next descriptor opened is 0.
class StandardInputClosed {
 public:
  StandardInputClosed() : saved_(::dup(STDIN_FILENO)) { ::close(STDIN_FILENO); }
  ~StandardInputClosed() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

// Started with standard input closed, the game's files get descriptor 0: a valid one, which
// saves, loads and rewrites as any other.
TEST(FileOps, DescriptorZeroIsAFileLikeAnyOther) {
  struct Case {
    const char* name;
    bool unnamed_files;
    bool old_file;
  };
  const Case cases[] = {
      {"new file, unnamed at first", true, false},
      {"over an old file, unnamed at first", true, true},
      {"new file, named at once", false, false},
      {"over an old file, named at once", false, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.old_file) dir.write("tiles.sys", "duration(9)\n");
    store::SystemFileOps system;
    WithoutUnnamedFiles named_at_once;
    store::FileOps& ops = c.unnamed_files ? static_cast<store::FileOps&>(system) : named_at_once;
    std::optional<store::SaveError> saved;
    std::optional<store::LoadError> loaded;
    store::FactStore back;
    {
      const StandardInputClosed closed;
      saved = store::save_facts(settings(), dir / "tiles.sys", ops);
      loaded = store::load_facts(back, dir / "tiles.sys");
    }
    EXPECT_FALSE(saved) << c.name << ": " << saved->reason;
    EXPECT_FALSE(loaded) << c.name << ": " << loaded->to_string();
    EXPECT_EQ(back.all<store::Duration>().size(), 1u) << c.name;
    EXPECT_EQ(dir.names(), std::set<std::string>{"tiles.sys"}) << c.name;
  }
}

// A new file takes the first of a hundred names free for this process; with all of them
// taken (by saves of an earlier process of the same number, say) it is refused, and no
// hundred-and-first is made.
TEST(FileOps, NewFilesTakeOneOfAHundredNames) {
  const std::string stem = ".tiles.sys";
  const std::string own = stem + ".new-" + std::to_string(::getpid()) + "-";
  for (const int taken : {0, 99, 100}) {
    TempDir dir;
    for (int i = 0; i < taken; ++i) dir.write(own + std::to_string(i), "");
    store::SystemFileOps ops;
    const auto made = ops.create_unique(dir.path(), stem, 0600);
    if (taken < 100) {
      ASSERT_FALSE(made.error) << taken << " taken: " << made.error.text();
      EXPECT_EQ(made.value.file, dir / (own + std::to_string(taken))) << taken << " taken";
      ops.close(made.value.fd);
    } else {
      EXPECT_TRUE(made.error.is(EEXIST)) << made.error.text();
    }
    EXPECT_EQ(dir.names().size(), static_cast<std::size_t>(std::min(taken + 1, 100)))
        << taken << " taken";
    const auto unnamed = ops.create_unnamed(dir.path(), 0600);
    if (unnamed.error) continue;  // a file system without unnamed files
    const auto named = ops.name_unnamed(unnamed.value, dir.path(), stem);
    ops.close(unnamed.value);
    EXPECT_EQ(named.error, store::FileError::of_errno(taken + 1 < 100 ? 0 : EEXIST))
        << taken << " taken, then one more: " << named.error.text();
    EXPECT_EQ(dir.names().size(), static_cast<std::size_t>(std::min(taken + 2, 100)))
        << taken << " taken, then one more";
  }
}

}  // namespace
