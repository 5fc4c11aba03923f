/*
 * Carries out the system calls for replacing and reading files, and reports each failure as a
 * FileError. SystemFileOps offers single steps whose order is the caller's business: a new file
 * comes either from create_unique, or from create_unnamed followed by name_unnamed. A descriptor
 * handed out belongs to the caller until it goes to close. The free functions at the end open and
 * close their own descriptor.
 */
#include "store/file_ops.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <thread>

namespace store {
namespace {

// Attempts are numbered 0 to 99. temporary_name_pid uses the same bound to recognise the names.
constexpr int unique_name_attempts = 100;
constexpr std::size_t read_chunk = 64 * 1024;

// The system call stands in the argument, so errno is read before another call can change it.
FileError error_of(int result) { return result == 0 ? FileError{} : FileError::of_errno(errno); }
FileError last_error() { return FileError::of_errno(errno); }

// Retries a call that a signal interrupted.
template <class Call>
auto retrying(Call call) {
  for (;;) {
    auto result = call();
    // errno counts only after a negative result; a successful call may leave an old EINTR in it.
    if (result >= 0 || errno != EINTR) return result;
  }
}

FileStatus status_from(const struct stat& info) {
  FileStatus status;
  if (S_ISREG(info.st_mode))
    status.type = FileStatus::Type::regular;
  else if (S_ISDIR(info.st_mode))
    status.type = FileStatus::Type::directory;
  else if (S_ISLNK(info.st_mode))
    status.type = FileStatus::Type::link;
  // Keeps the permission, set-id and sticky bits and drops the file type, which was sorted out
  // above.
  status.mode = static_cast<unsigned>(info.st_mode & 07777);
  status.owner = static_cast<unsigned>(info.st_uid);
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
  return status;
}

// Digits only, no sign and no leading zero, as the names are written.
std::optional<long> plain_number(std::string_view digits) {
  // Ten digits always fit a 64-bit long; where long is shorter, from_chars reports the overflow
  // and the number is refused. "0" passes, "007" does not.
  if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() > 1))
    return std::nullopt;
  long value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first byte it cannot use, so "12a" would pass as 12 without the check
  // on the end.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Past a file-size limit (ulimit -f) the kernel sends SIGXFSZ, whose default ends the game
// without a word; ignored, the call fails with EFBIG and the save reports it.
class FileSizeSignalIgnored {
 public:
  // The signal's action belongs to the whole process, so an object of this class should live just
  // as long as the one call it covers.
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previous_);
  }
  ~FileSizeSignalIgnored() { ::sigaction(SIGXFSZ, &previous_, nullptr); }
  // A copy would put the previous action back a second time.
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
};

// Tries the lock until it is had or the wait is over; the kernel's own wait has no limit.
bool take_lock(int fd, int operation, std::chrono::milliseconds wait, FileError& error) {
  // A steady clock keeps the wait the same length when the system time is changed. The lock is
  // tried at least once, even with a wait of zero.
  const auto give_up = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return true;
    // EWOULDBLOCK means that another holder has the lock. An interrupted try is repeated under the
    // same deadline.
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error = last_error();
      return false;
    }
    if (std::chrono::steady_clock::now() >= give_up) {
      error = locked_by_another;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Reads from the start of an open regular file of `size` bytes, no further than its size
// plus one chunk: a file that keeps growing as it is read is not read for ever.
FileResult<std::string> read_from_start(int fd, std::uint64_t size) {
  if (size > largest_file_read) return {{}, too_large};
  std::string content;
  // In the usual case the last, empty read needs room for the file plus one chunk, which is
  // exactly this limit, so the string is allocated once.
  const std::size_t limit = static_cast<std::size_t>(size) + read_chunk;
  content.reserve(limit);
  for (;;) {
    const std::size_t used = content.size();
    // A 10-byte file has a limit of 65546. If it grows and two full chunks arrive, 131072 bytes
    // are in hand and the read ends with EFBIG.
    if (used >= limit) return {std::move(content), FileError::of_errno(EFBIG)};
    content.resize(used + read_chunk);
    // pread takes its own offset, so the descriptor's position neither matters nor moves. A short
    // read is no end of file; the loop goes on until a read gives 0.
    const ssize_t got = retrying(
        [&] { return ::pread(fd, content.data() + used, read_chunk, static_cast<off_t>(used)); });
    content.resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got < 0) return {std::move(content), last_error()};
    if (got == 0) return {std::move(content), {}};
  }
}

}  // namespace

// For "tiles.sys", process 4321 and attempt 0 this gives "tiles.sys.new-4321-0".
// temporary_name_pid takes such names apart, so the two must change together.
std::string temporary_name(std::string_view stem, long pid, int attempt) {
  return std::string(stem) + ".new-" + std::to_string(pid) + "-" + std::to_string(attempt);
}

std::optional<long> temporary_name_pid(std::string_view name, std::string_view stem) {
  const std::string prefix = std::string(stem) + ".new-";
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  name.remove_prefix(prefix.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto pid = plain_number(name.substr(0, dash));
  auto attempt = plain_number(name.substr(dash + 1));
  // An attempt number that a save never reaches marks a file as not ours: "tiles.sys.new-4321-100"
  // is refused.
  if (!pid || !attempt || *pid <= 0 || *attempt >= unique_name_attempts) return std::nullopt;
  return pid;
}

FileResult<FileOps::Created> SystemFileOps::create_unique(const std::filesystem::path& dir,
                                                          std::string_view stem, unsigned mode) {
  for (int attempt = 0; attempt < unique_name_attempts; ++attempt) {
    auto file = dir / temporary_name(stem, ::getpid(), attempt);
    int fd = retrying([&] {
      // O_EXCL makes the check and the creation one step, so a file that already bears the name is
      // never opened. The umask may take bits from the mode; set_mode is not subject to it.
      return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    static_cast<mode_t>(mode));
    });
    if (fd >= 0) return {{fd, file}, {}};
    // Only a taken name is worth another attempt; other errors are returned at once.
    if (errno != EEXIST) return {{}, last_error()};
  }
  return {{}, FileError::of_errno(EEXIST)};
}

FileResult<int> SystemFileOps::create_unnamed(const std::filesystem::path& dir, unsigned mode) {
#ifdef O_TMPFILE
  int fd = retrying([&] {
    // The file has no name until name_unnamed links it, so the system discards it if the process
    // ends before that.
    return ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
  });
  if (fd >= 0) return {fd, {}};
  return {-1, last_error()};
#else
  (void)dir;
  (void)mode;
  return {-1, not_supported};
#endif
}

FileResult<std::filesystem::path> SystemFileOps::name_unnamed(int fd,
                                                              const std::filesystem::path& dir,
                                                              std::string_view stem) {
  // Linking the descriptor itself (AT_EMPTY_PATH) needs a privilege; its /proc name does not.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < unique_name_attempts; ++attempt) {
    auto file = dir / temporary_name(stem, ::getpid(), attempt);
    // The /proc entry is a symbolic link, so it has to be followed to reach the file itself.
    // linkat never replaces an existing name, which is why EEXIST leads to the next attempt.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return {file, {}};
    if (errno == EEXIST) continue;
    // ENOENT can mean that /proc is not there or that the directory is gone. Only the first is
    // reported as not supported.
    if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return {{}, not_supported};
    return {{}, last_error()};
  }
  return {{}, FileError::of_errno(EEXIST)};
}

FileResult<int> SystemFileOps::open_for_writing(const std::filesystem::path& file) {
  int fd = retrying([&] {
    // Open for reading as well, so that the old content can be read through the same descriptor.
    // Without O_TRUNC that content stays until it is overwritten, and without O_CREAT a missing
    // file is an error.
    return ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (fd < 0) return {-1, last_error()};
  return {fd, {}};
}

FileError SystemFileOps::lock(int fd) {
  FileError error;
  // The result can be dropped because take_lock sets the error exactly when it returns false. The
  // lock is advisory: it holds off only programs that take it too.
  take_lock(fd, LOCK_EX, lock_wait_, error);
  return error;
}

FileResult<std::string> SystemFileOps::read_all(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {{}, last_error()};
  return read_from_start(fd, static_cast<std::uint64_t>(info.st_size));
}

// As the effective user (AT_EACCESS): the one the replacement is made as.
FileError SystemFileOps::check_writable(const std::filesystem::path& file) {
  return error_of(::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW));
}

FileError SystemFileOps::set_mode(int fd, unsigned mode) {
  return error_of(::fchmod(fd, static_cast<mode_t>(mode)));
}

// May write fewer bytes than given; the count returned tells the caller where to go on.
FileResult<std::size_t> SystemFileOps::write_at(int fd, std::string_view bytes,
                                                std::uint64_t offset) {
  const FileSizeSignalIgnored ignored;
  const ssize_t written = retrying(
      [&] { return ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
  // The result is built before the destructor of `ignored` runs, so errno is still that of the
  // write.
  if (written < 0) return {0, last_error()};
  return {static_cast<std::size_t>(written), {}};
}

FileError SystemFileOps::truncate(int fd, std::uint64_t size) {
  // Setting a size can also lengthen the file, and so run into the same limit as a write.
  const FileSizeSignalIgnored ignored;
  return error_of(retrying([&] { return ::ftruncate(fd, static_cast<off_t>(size)); }));
}

// Covers the file's content but not its name in the directory; sync_directory is for that.
FileError SystemFileOps::sync(int fd) {
  return error_of(retrying([&] { return ::fsync(fd); }));
}

// Not retried: after EINTR the descriptor's state is unspecified, and it may be reused.
FileError SystemFileOps::close(int fd) { return error_of(::close(fd)); }

FileError SystemFileOps::rename(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
  // Replaces an existing target in one step, within one file system only. A symbolic link as the
  // target would itself be replaced, so links have to be resolved beforehand.
  return error_of(::rename(from.c_str(), to.c_str()));
}

FileError SystemFileOps::unlink(const std::filesystem::path& file) {
  return error_of(::unlink(file.c_str()));
}

FileError SystemFileOps::sync_directory(const std::filesystem::path& dir) {
  int fd = retrying([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return last_error();
  // Kept before the close, which could overwrite errno.
  const FileError error = error_of(retrying([&] { return ::fsync(fd); }));
  ::close(fd);
  return error;
}

FileResult<FileStatus> SystemFileOps::status_of(const std::filesystem::path& file) {
  struct stat info {};
  // lstat describes a link itself, not the file it leads to.
  if (::lstat(file.c_str(), &info) != 0) return {{}, last_error()};
  return {status_from(info), {}};
}

// Asks about the open file whatever its name now leads to; comparing device and inode with those
// from status_of shows whether the name still means this file.
FileResult<FileStatus> SystemFileOps::status_of_open(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {{}, last_error()};
  return {status_from(info), {}};
}

std::optional<std::filesystem::path> SystemFileOps::link_target(const std::filesystem::path& file) {
  std::error_code error;
  auto target = std::filesystem::read_symlink(file, error);
  if (error) return std::nullopt;
  // The target as the link stores it; a relative one counts from the link's directory.
  return target;
}

FileResult<std::vector<std::string>> SystemFileOps::names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  // After an error the names found so far are returned along with it. A value of 0 becomes no
  // error.
  return {std::move(names), FileError::of_errno(error.value())};
}

unsigned SystemFileOps::user() { return static_cast<unsigned>(::geteuid()); }

bool SystemFileOps::process_runs(long pid) {
  if (pid <= 0) return true;  // no process to ask about: taken as running, so nothing is removed
  // Signal 0 sends nothing and only asks whether the process exists. EPERM means it does, under
  // another user, so only ESRCH counts as ended.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

FileResult<FileContent> read_whole_file(const std::filesystem::path& file) {
  // Without O_NONBLOCK a FIFO would hold the start until someone writes to it.
  int fd =
      retrying([&] { return ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return {{}, last_error()};
  FileResult<FileContent> read;
  struct stat info {};
  // The checks look at the open descriptor, so they concern the very file that is read. Each runs
  // only if those before it passed, and the first error stands.
  if (::fstat(fd, &info) != 0) read.error = last_error();
  if (!read.error && S_ISDIR(info.st_mode)) read.error = FileError::of_errno(EISDIR);
  if (!read.error && !S_ISREG(info.st_mode)) read.error = not_a_regular_file;
  if (!read.error) {
    // A game rewriting it in place holds the lock for milliseconds; past the wait (a lock
    // that is never let go, a file system without locks) the file is read as it is.
    FileError unlocked;
    take_lock(fd, LOCK_SH, std::chrono::seconds(1), unlocked);
    // Set before the read, so that a file refused as too large still reports its size.
    read.value.size = static_cast<std::uint64_t>(info.st_size);
    auto content = read_from_start(fd, read.value.size);
    read.value.bytes = std::move(content.value);
    read.error = content.error;
  }
  ::close(fd);
  return read;
}

// Tells whether the file can be opened, not what it is: one without read permission gives false,
// while a readable directory gives true.
bool can_open_for_reading(const std::filesystem::path& file) {
  int fd =
      retrying([&] { return ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace store
