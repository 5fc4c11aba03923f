/*
 * Carries out the file operations of a save with POSIX calls, and reads whole files for a load.
 * Errors are returned as numbers, 0 for success, otherwise an errno or one of the extra reasons
 * that error_text words. A new file is either created under a unique name or made without a name
 * and linked in later; both ways use the same naming scheme, which can be read back to tell whose
 * process left a file. Descriptors handed out belong to the caller, who must close them.
 */
#include "store/file_ops.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

namespace store {
namespace {

// Bounds both sides of the scheme: names are tried with numbers 0 to 99, and a higher number is
// not recognised as a save's.
constexpr int unique_name_attempts = 100;
constexpr std::size_t read_chunk = 64 * 1024;

// For calls that give 0 on success. No other call may come between, as errno is read here.
int error_of(int result) { return result == 0 ? 0 : errno; }

// Retries a call that a signal interrupted.
template <class Call>
auto retrying(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

FileStatus status_from(const struct stat& info) {
  FileStatus status;
  // Anything else, such as a FIFO or a device, keeps the type a new FileStatus starts with.
  if (S_ISREG(info.st_mode))
    status.type = FileStatus::Type::regular;
  else if (S_ISDIR(info.st_mode))
    status.type = FileStatus::Type::directory;
  else if (S_ISLNK(info.st_mode))
    status.type = FileStatus::Type::link;
  // Keeps the permission bits with set-user-ID, set-group-ID and sticky, and drops the file type.
  status.mode = static_cast<unsigned>(info.st_mode & 07777);
  status.owner = static_cast<unsigned>(info.st_uid);
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
  return status;
}

// Digits only, no sign and no leading zero, as the names are written.
std::optional<long> plain_number(std::string_view digits) {
  if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && digits.size() > 1))
    return std::nullopt;
  long value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Parsing stops at the first byte that is no digit, so the end is compared too: `12x` is
  // refused. A value too large for a long gives an error.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string error_text(int error) {
  switch (error) {
    case not_a_regular_file: return "not a regular file";
    case changed_meanwhile: return "it changed while being saved";
    case unsafe_link: return "not following another user's link in a shared directory";
    case not_supported: return "not supported";
    default: return std::generic_category().message(error);
  }
}

// Stem `tiles.sys`, pid 412 and attempt 0 give `tiles.sys.new-412-0`.
std::string temporary_name(std::string_view stem, long pid, int attempt) {
  return std::string(stem) + ".new-" + std::to_string(pid) + "-" + std::to_string(attempt);
}

std::optional<long> temporary_name_pid(std::string_view name, std::string_view stem) {
  const std::string prefix = std::string(stem) + ".new-";
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  // For `tiles.sys.new-412-7` this leaves `412-7`, which the dash splits into pid 412 and attempt
  // 7.
  name.remove_prefix(prefix.size());
  const auto dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto pid = plain_number(name.substr(0, dash));
  auto attempt = plain_number(name.substr(dash + 1));
  if (!pid || !attempt || *pid <= 0 || *attempt >= unique_name_attempts) return std::nullopt;
  return pid;
}

FileResult<FileOps::Created> SystemFileOps::create_unique(const std::filesystem::path& dir,
                                                          std::string_view stem, unsigned mode) {
  for (int attempt = 0; attempt < unique_name_attempts; ++attempt) {
    auto file = dir / temporary_name(stem, ::getpid(), attempt);
    int fd = retrying([&] {
      // O_EXCL makes the open fail with EEXIST when the name is taken, even by a symbolic link, so
      // an existing file is not opened by mistake. Only that error moves on to the next number.
      return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    static_cast<mode_t>(mode));
    });
    if (fd >= 0) return {{fd, file}, 0};
    if (errno != EEXIST) return {{}, errno};
  }
  return {{}, EEXIST};
}

FileResult<int> SystemFileOps::create_unnamed(const std::filesystem::path& dir, unsigned mode) {
#ifdef O_TMPFILE
  // The file has no name and vanishes when its descriptor is closed, unless it was linked first,
  // so a process killed before that leaves nothing behind.
  int fd = retrying([&] {
    return ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
  });
  if (fd >= 0) return {fd, 0};
  // A kernel or file system without it: EISDIR from kernels that take the flag for O_DIRECTORY.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return {-1, not_supported};
  return {-1, errno};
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
    // AT_SYMLINK_FOLLOW links the open file that the /proc entry leads to, not the entry itself.
    // An existing name is not replaced but gives EEXIST.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return {file, 0};
    if (errno == EEXIST) continue;
    // ENOENT may mean that /proc is not mounted or that the directory is gone; looking for /proc
    // tells the two apart.
    if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return {{}, not_supported};
    return {{}, errno};
  }
  return {{}, EEXIST};
}

FileResult<int> SystemFileOps::open_for_writing(const std::filesystem::path& file) {
  int fd = retrying([&] {
    // Without O_CREAT a missing file is an error, and without O_TRUNC the old content stays until
    // it is overwritten. O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO without a
    // reader from holding up the open.
    return ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  });
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

// As the effective user (AT_EACCESS): the one the replacement is made as.
int SystemFileOps::check_writable(const std::filesystem::path& file) {
  return error_of(::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW));
}

// Unlike the mode given to open, this one is not cut by the umask.
int SystemFileOps::set_mode(int fd, unsigned mode) {
  return error_of(::fchmod(fd, static_cast<mode_t>(mode)));
}

// May take fewer bytes than given; the count says where the caller has to go on.
FileResult<std::size_t> SystemFileOps::write(int fd, std::string_view bytes) {
  ssize_t written = retrying([&] { return ::write(fd, bytes.data(), bytes.size()); });
  if (written < 0) return {0, errno};
  return {static_cast<std::size_t>(written), 0};
}

int SystemFileOps::truncate(int fd, std::size_t size) {
  return error_of(retrying([&] { return ::ftruncate(fd, static_cast<off_t>(size)); }));
}

int SystemFileOps::sync(int fd) { return error_of(retrying([&] { return ::fsync(fd); })); }

// Not retried: after EINTR the descriptor's state is unspecified, and it may be reused.
int SystemFileOps::close(int fd) { return error_of(::close(fd)); }

// Replaces an existing `to` in one step. Both paths must lie on one file system, or it fails with
// EXDEV.
int SystemFileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return error_of(::rename(from.c_str(), to.c_str()));
}

int SystemFileOps::unlink(const std::filesystem::path& file) {
  return error_of(::unlink(file.c_str()));
}

// Syncing a file does not make its directory entry durable: a rename is sure to outlast a crash
// only after its directory is synced.
int SystemFileOps::sync_directory(const std::filesystem::path& dir) {
  int fd = retrying([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return errno;
  // Taken before the close, which could change errno.
  int error = error_of(retrying([&] { return ::fsync(fd); }));
  ::close(fd);
  return error;
}

FileResult<FileStatus> SystemFileOps::status_of(const std::filesystem::path& file) {
  struct stat info {};
  // lstat reports a symbolic link as a link instead of following it.
  if (::lstat(file.c_str(), &info) != 0) return {{}, errno};
  return {status_from(info), 0};
}

// Describes the file that was opened, even if its name has since passed to another; device and
// inode show whether the two are the same.
FileResult<FileStatus> SystemFileOps::status_of_open(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {{}, errno};
  return {status_from(info), 0};
}

std::optional<std::filesystem::path> SystemFileOps::link_target(const std::filesystem::path& file) {
  std::error_code error;
  auto target = std::filesystem::read_symlink(file, error);
  if (error) return std::nullopt;
  return target;
}

FileResult<std::vector<std::string>> SystemFileOps::names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  // A failed step ends the loop, and the names found so far go back together with the error.
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  return {std::move(names), error.value()};
}

unsigned SystemFileOps::user() { return static_cast<unsigned>(::geteuid()); }

bool SystemFileOps::process_runs(long pid) {
  if (pid <= 0) return true;  // no process to ask about: taken as running, so nothing is removed
  // Signal 0 only asks, nothing is sent. A failure such as EPERM means the process exists under
  // another user, so only ESRCH counts as ended.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

FileResult<std::string> read_whole_file(const std::filesystem::path& file) {
  // Without O_NONBLOCK a FIFO would hold the start until someone writes to it.
  int fd =
      retrying([&] { return ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return {{}, errno};
  struct stat info {};
  // Asked of the descriptor, not the name, so the file checked is the file read.
  int error = ::fstat(fd, &info) != 0 ? errno : 0;
  if (!error && S_ISDIR(info.st_mode)) error = EISDIR;
  if (!error && !S_ISREG(info.st_mode)) error = not_a_regular_file;
  std::string content;
  // A regular file ends; one that keeps growing as it is read is not read for ever.
  const std::size_t limit = error ? 0 : static_cast<std::size_t>(info.st_size) + read_chunk;
  if (!error) content.reserve(limit);
  while (!error) {
    std::size_t used = content.size();
    // A file of 100 bytes has the limit 65636: one read brings 100 bytes, the next brings 0 and
    // ends the loop. Reaching the limit takes a full chunk more than the size first seen.
    if (used >= limit) {
      error = EFBIG;
      break;
    }
    content.resize(used + read_chunk);
    ssize_t got = retrying([&] { return ::read(fd, content.data() + used, read_chunk); });
    // Cuts off the part of the chunk that was not filled; a failed read adds nothing.
    content.resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got < 0) error = errno;
    if (got <= 0) break;
  }
  ::close(fd);
  // After a failed read the content may hold a part of the file, so the error must be checked
  // first.
  return {std::move(content), error};
}

// Tells only whether the open works: a file the user may not read gives false, a directory gives
// true.
bool can_open_for_reading(const std::filesystem::path& file) {
  int fd =
      retrying([&] { return ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace store
