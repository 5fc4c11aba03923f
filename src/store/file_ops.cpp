#include "store/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace store {
namespace {

constexpr int unique_name_attempts = 100;
constexpr std::size_t read_chunk = 64 * 1024;

int error_of(int result) { return result == 0 ? 0 : errno; }

// Retries a call that a signal interrupted.
template <class Call>
auto retrying(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

std::string unique_suffix(int attempt) {
  return ".new-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
}

}  // namespace

std::string error_text(int error) {
  if (error == not_a_regular_file) return "not a regular file";
  return std::generic_category().message(error);
}

FileResult<FileOps::Created> SystemFileOps::create_unique(const std::filesystem::path& dir,
                                                          std::string_view stem, unsigned mode) {
  for (int attempt = 0; attempt < unique_name_attempts; ++attempt) {
    auto file = dir / (std::string(stem) + unique_suffix(attempt));
    int fd = retrying([&] {
      return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    static_cast<mode_t>(mode));
    });
    if (fd >= 0) return {{fd, file}, 0};
    if (errno != EEXIST) return {{}, errno};
  }
  return {{}, EEXIST};
}

int SystemFileOps::set_mode(int fd, unsigned mode) {
  return error_of(::fchmod(fd, static_cast<mode_t>(mode)));
}

FileResult<std::size_t> SystemFileOps::write(int fd, std::string_view bytes) {
  ssize_t written = retrying([&] { return ::write(fd, bytes.data(), bytes.size()); });
  if (written < 0) return {0, errno};
  return {static_cast<std::size_t>(written), 0};
}

int SystemFileOps::sync(int fd) { return error_of(retrying([&] { return ::fsync(fd); })); }

// Not retried: after EINTR the descriptor's state is unspecified, and it may be reused.
int SystemFileOps::close(int fd) { return error_of(::close(fd)); }

int SystemFileOps::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return error_of(::rename(from.c_str(), to.c_str()));
}

int SystemFileOps::unlink(const std::filesystem::path& file) {
  return error_of(::unlink(file.c_str()));
}

int SystemFileOps::sync_directory(const std::filesystem::path& dir) {
  int fd = retrying([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return errno;
  int error = error_of(retrying([&] { return ::fsync(fd); }));
  ::close(fd);
  return error;
}

std::optional<unsigned> SystemFileOps::mode_of(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return static_cast<unsigned>(info.st_mode & 07777);
}

std::optional<std::filesystem::path> SystemFileOps::link_target(const std::filesystem::path& file) {
  std::error_code error;
  auto target = std::filesystem::read_symlink(file, error);
  if (error) return std::nullopt;
  return target;
}

FileResult<std::string> read_whole_file(const std::filesystem::path& file) {
  // Without O_NONBLOCK a FIFO would hold the start until someone writes to it.
  int fd = retrying([&] { return ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return {{}, errno};
  struct stat info {};
  int error = ::fstat(fd, &info) != 0 ? errno : 0;
  if (!error && S_ISDIR(info.st_mode)) error = EISDIR;
  if (!error && !S_ISREG(info.st_mode)) error = not_a_regular_file;
  std::string content;
  // A regular file ends; one that keeps growing as it is read is not read for ever.
  const std::size_t limit = error ? 0 : static_cast<std::size_t>(info.st_size) + read_chunk;
  if (!error) content.reserve(limit);
  while (!error) {
    std::size_t used = content.size();
    if (used >= limit) {
      error = EFBIG;
      break;
    }
    content.resize(used + read_chunk);
    ssize_t got = retrying([&] { return ::read(fd, content.data() + used, read_chunk); });
    content.resize(used + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got < 0) error = errno;
    if (got <= 0) break;
  }
  ::close(fd);
  return {std::move(content), error};
}

bool can_open_for_reading(const std::filesystem::path& file) {
  int fd = retrying([&] { return ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace store
