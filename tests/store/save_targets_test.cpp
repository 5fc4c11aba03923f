// What a save may replace: a regular file, or nothing yet; a link only as the kernel follows
// one in a shared directory. Anything else is refused with nothing touched.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "store/fact_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Differs from settings_text in both lines, so a save that appended or merged would leave a trace
// in the file.
constexpr const char* old_content = "colors(bkgrd,30)\nduration(12)\n";
constexpr const char* settings_text = "duration(5)\n";
constexpr uid_t other_user = 4242;  // owns nothing else on the machine

// Must stay in step with settings_text, which is the exact file content expected after saving this
// store.
store::FactStore settings() {
  store::FactStore facts;
  facts.add_fact(store::Duration{5});
  return facts;
}

// Every name under the directory with what it is, links not followed: kind, inode, owner,
// and the content of regular files.
using Entry = std::tuple<unsigned, ino_t, uid_t, std::string>;
// Two snapshots compare equal only if no name appeared or vanished and no file was swapped for
// another: the inode gives away a replacement even when the content is the same. Only the file
// type bits of the mode are kept, so a change of permissions goes unnoticed.
std::map<std::string, Entry> snapshot(const TempDir& dir) {
  std::map<std::string, Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(dir.path())) {
    struct stat info {};
    ::lstat(item.path().c_str(), &info);
    const auto name = item.path().lexically_relative(dir.path()).string();
    std::string content;
    if (S_ISREG(info.st_mode)) content = dir.read(name).value_or("?");
    entries[name] = {info.st_mode & S_IFMT, info.st_ino, info.st_uid, content};
  }
  return entries;
}

// Binding creates the socket's name in the file system, and closing the descriptor does not remove
// it, so the name is still there for the save to meet. The copy stops one byte short of the zeroed
// buffer, which keeps the path terminated.
bool make_socket(const fs::path& file) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, file.c_str(), sizeof address.sun_path - 1);
  const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return made;
}

// A settings file the save must not replace, and why it says so.
struct Refused {
  const char* what;
  std::function<bool(const TempDir&)> make;  // false: this user cannot set it up
  std::string reason;
};

TEST(SaveTarget, AnythingButARegularFileOrAKernelFollowedLinkIsRefusedUntouched) {
  const std::string not_regular = "cannot be written: not a regular file";
  // Gives back a setup step that makes tiles.sys a link. The target is relative, so it resolves
  // inside the directory of the link itself.
  const auto link_to = [](const char* target) {
    return [target](const TempDir& d) {
      fs::create_symlink(target, d / "tiles.sys");
      return true;
    };
  };
  const std::vector<Refused> cases = {
      {"a FIFO", [](const TempDir& d) { return ::mkfifo((d / "tiles.sys").c_str(), 0644) == 0; },
       not_regular},
      {"a link to a FIFO",
       [&](const TempDir& d) {
         return ::mkfifo((d / "fifo").c_str(), 0644) == 0 && link_to("fifo")(d);
       },
       not_regular},
      {"a socket", [](const TempDir& d) { return make_socket(d / "tiles.sys"); }, not_regular},
      {"a directory", [](const TempDir& d) { return fs::create_directory(d / "tiles.sys"); },
       not_regular},
      {"a link to a directory",
       [&](const TempDir& d) { return fs::create_directory(d / "sub") && link_to("sub")(d); },
       not_regular},
      {"a link to a character device",
       [&](const TempDir& d) {
         // Making a device node normally needs root; for other users this gives false and the case
         // is skipped.
         return ::mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                link_to("null")(d);
       },
       not_regular},
      {"another user's link in a sticky world-writable directory",
       [&](const TempDir& d) {
         // The target is an ordinary file that could be saved to, so the refusal can come only
         // from the link's owner and the directory's mode.
         d.write("mine.sys", old_content);
         fs::permissions(d.path(), fs::perms::all | fs::perms::sticky_bit);
         // lchown changes the owner of the link and not of mine.sys; the -1 leaves the group
         // alone.
         return link_to("mine.sys")(d) && ::lchown((d / "tiles.sys").c_str(), other_user, -1) == 0;
       },
       "cannot be written: not following another user's link in a shared directory"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (!c.make(dir)) {
      std::cout << "[ skipped  ] " << c.what << ": " << std::strerror(errno) << "\n";
      continue;
    }
    // Taken after the setup and just before the save, so any difference later is the save's doing,
    // a leftover new file included.
    const auto before = snapshot(dir);
    const auto failure = store::save_facts(settings(), dir / "tiles.sys");
    EXPECT_TRUE(failure) << "saved";
    if (failure) {
      EXPECT_EQ(failure->reason, c.reason);
    }
    EXPECT_EQ(snapshot(dir), before) << "touched";
  }
}

// Links the kernel follows are written through; the link stays, its target changes.
TEST(SaveTarget, LinksTheKernelWouldFollowAreWrittenThrough) {
  struct Followed {
    const char* what;
    fs::perms dir_mode;
    uid_t link_owner;  // and, for the sticky directory of another user, its owner too
    bool dir_of_link_owner;
  };
  const uid_t me = ::geteuid();
  // In a sticky world-writable directory Linux can restrict links to those owned by the follower
  // or by the directory's owner. The first two cases meet one of these conditions each; the last
  // two lack the sticky bit or the write permission for others, so the restriction does not apply.
  const std::vector<Followed> cases = {
      {"own link in a sticky world-writable directory", fs::perms::all | fs::perms::sticky_bit, me,
       false},
      {"the directory owner's link in a sticky world-writable directory",
       fs::perms::all | fs::perms::sticky_bit, other_user, true},
      {"another user's link in a world-writable directory without the sticky bit", fs::perms::all,
       other_user, false},
      {"another user's link in a sticky directory others may not write",
       fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
           fs::perms::others_exec | fs::perms::sticky_bit,
       other_user, false},
  };
  for (const Followed& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("mine.sys", old_content);
    fs::create_symlink("mine.sys", dir / "tiles.sys");
    // The caller's own link needs no change of owner, so that case runs for every user. Otherwise
    // the link is given away first, and the directory too only when the case asks for it; a
    // refusal of either skips the case.
    if (c.link_owner != me &&
        (::lchown((dir / "tiles.sys").c_str(), c.link_owner, -1) != 0 ||
         (c.dir_of_link_owner && ::chown(dir.path().c_str(), c.link_owner, -1) != 0))) {
      std::cout << "[ skipped  ] " << c.what << ": " << std::strerror(errno) << "\n";
      continue;
    }
    fs::permissions(dir.path(), c.dir_mode);
    const auto failure = store::save_facts(settings(), dir / "tiles.sys");
    // The reason is read only when the check fails, which is exactly when failure holds a value.
    EXPECT_FALSE(failure) << failure->reason;
    EXPECT_TRUE(fs::is_symlink(dir / "tiles.sys"));
    EXPECT_EQ(dir.read("mine.sys"), settings_text);
    // The exact set of names also shows that the save left no new file of its own behind.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"mine.sys", "tiles.sys"}));
  }
}

// The link looks another user's, and its directory cannot be examined (lstat fails).
class UnexaminableDirectory : public store::SystemFileOps {
 public:
  store::FileResult<store::FileStatus> status_of(const fs::path& file) override {
    if (file.filename() == ".") return {{}, store::FileError::of_errno(EACCES)};
    auto status = SystemFileOps::status_of(file);
    if (status.value.type == store::FileStatus::Type::link) status.value.owner = other_user;
    return status;
  }
};

// Chains of links, followed hop by hop as the kernel does: 40 at most, the 41st refused. A link
// of another user is followed only once its directory shows it is not a shared one.
TEST(SaveTarget, LinkChainsUpToTheKernelsLimitAndOnlyWhereTheRuleCanBeChecked) {
  struct Chain {
    const char* what;
    int links;
    bool unexaminable;
    std::string reason;  // empty: saved
  };
  const std::vector<Chain> cases = {
      {"no link", 0, false, ""},
      {"40 links", 40, false, ""},
      {"41 links", 41, false, "cannot follow link: Too many levels of symbolic links"},
      {"another user's link in a directory that cannot be examined", 1, true,
       "cannot be written: not following another user's link in a shared directory"},
  };
  for (const Chain& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("real.sys", old_content);
    for (int link = 0; link < c.links; ++link) {
      const std::string name = link == 0 ? "tiles.sys" : "hop" + std::to_string(link);
      const std::string next = link + 1 == c.links ? "real.sys" : "hop" + std::to_string(link + 1);
      fs::create_symlink(next, dir / name);
    }
    const fs::path start = dir / (c.links == 0 ? "real.sys" : "tiles.sys");
    const auto before = snapshot(dir);
    UnexaminableDirectory unexaminable;
    store::SystemFileOps plain;
    store::FileOps& ops = c.unexaminable ? static_cast<store::FileOps&>(unexaminable) : plain;
    const auto failure = store::save_facts(settings(), start, ops);
    if (c.reason.empty()) {
      EXPECT_FALSE(failure) << failure->reason;
      EXPECT_EQ(dir.read("real.sys"), settings_text);
      continue;
    }
    ASSERT_TRUE(failure) << "saved";
    EXPECT_EQ(failure->reason, c.reason);
    EXPECT_EQ(snapshot(dir), before) << "touched";
  }
}

}  // namespace
