#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_error.h"

namespace store {

// The result of a file operation: a value, or what stopped it.
template <class T>
struct FileResult {
  T value{};
  FileError error;
};

// Settings and tunes are a few kilobytes; anything past this is refused before it is read.
inline constexpr std::uint64_t largest_file_read = std::uint64_t{64} << 20;

// What a name stands for, the name itself not followed if it is a symbolic link.
struct FileStatus {
  enum class Type { regular, directory, link, other };
  Type type = Type::other;
  unsigned mode = 0;  // permission bits, sticky bit included
  unsigned owner = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool same_file(const FileStatus& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The file system calls a save makes, one by one, so that a test can make any of them fail.
class FileOps {
 public:
  virtual ~FileOps() = default;

  // Creates a new file with a unique name in `dir` starting with `stem`, open for writing.
  struct Created {
    int fd = -1;
    std::filesystem::path file;
  };
  virtual FileResult<Created> create_unique(const std::filesystem::path& dir, std::string_view stem,
                                            unsigned mode) = 0;
  // Creates a file in `dir` that has no name yet, so that nothing is left of it if the process
  // dies. A system without such files says so with its own errno (EOPNOTSUPP, EISDIR,
  // EINVAL), or not_supported where it has not even the flag.
  virtual FileResult<int> create_unnamed(const std::filesystem::path& dir, unsigned mode) = 0;
  // Gives a file made by create_unnamed a unique name in `dir` starting with `stem`.
  virtual FileResult<std::filesystem::path> name_unnamed(int fd, const std::filesystem::path& dir,
                                                         std::string_view stem) = 0;
  // Opens an existing file for reading and writing, without following a link and without
  // waiting.
  virtual FileResult<int> open_for_writing(const std::filesystem::path& file) = 0;
  // Takes the file's exclusive lock (flock), which other games take too before they write it
  // in place or read it; waits a little for one that holds it, then gives up with
  // locked_by_another. Closing the descriptor lets it go.
  virtual FileError lock(int fd) = 0;
  // The whole content of an open file, from its start; too_large past largest_file_read.
  virtual FileResult<std::string> read_all(int fd) = 0;
  // Nothing when the user may write the file (not followed if it is a link), else why not.
  virtual FileError check_writable(const std::filesystem::path& file) = 0;
  // Sets the permission bits exactly, past the umask.
  virtual FileError set_mode(int fd, unsigned mode) = 0;
  // Writes at `offset`; may write fewer bytes than given, as pwrite(2) does.
  virtual FileResult<std::size_t> write_at(int fd, std::string_view bytes,
                                           std::uint64_t offset) = 0;
  virtual FileError truncate(int fd, std::uint64_t size) = 0;
  virtual FileError sync(int fd) = 0;
  virtual FileError close(int fd) = 0;
  virtual FileError rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual FileError unlink(const std::filesystem::path& file) = 0;
  virtual FileError sync_directory(const std::filesystem::path& dir) = 0;

  // Look-ups: they only report what is there.
  virtual FileResult<FileStatus> status_of(const std::filesystem::path& file) = 0;
  virtual FileResult<FileStatus> status_of_open(int fd) = 0;
  // What a symbolic link points at, as written in it; nullopt when the file is no link.
  virtual std::optional<std::filesystem::path> link_target(const std::filesystem::path& file) = 0;
  virtual FileResult<std::vector<std::string>> names_in(const std::filesystem::path& dir) = 0;
  // The user the files are written as.
  virtual unsigned user() = 0;
  // Whether a process of that number runs (of any user).
  virtual bool process_runs(long pid) = 0;
};

// The real calls, straight to the operating system.
class SystemFileOps : public FileOps {
 public:
  // How long lock() waits for another game's lock: a rewrite holds it for milliseconds.
  explicit SystemFileOps(std::chrono::milliseconds lock_wait = std::chrono::seconds(2))
      : lock_wait_(lock_wait) {}

  FileResult<Created> create_unique(const std::filesystem::path& dir, std::string_view stem,
                                    unsigned mode) override;
  FileResult<int> create_unnamed(const std::filesystem::path& dir, unsigned mode) override;
  FileResult<std::filesystem::path> name_unnamed(int fd, const std::filesystem::path& dir,
                                                 std::string_view stem) override;
  FileResult<int> open_for_writing(const std::filesystem::path& file) override;
  FileError lock(int fd) override;
  FileResult<std::string> read_all(int fd) override;
  FileError check_writable(const std::filesystem::path& file) override;
  FileError set_mode(int fd, unsigned mode) override;
  FileResult<std::size_t> write_at(int fd, std::string_view bytes, std::uint64_t offset) override;
  FileError truncate(int fd, std::uint64_t size) override;
  FileError sync(int fd) override;
  FileError close(int fd) override;
  FileError rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  FileError unlink(const std::filesystem::path& file) override;
  FileError sync_directory(const std::filesystem::path& dir) override;
  FileResult<FileStatus> status_of(const std::filesystem::path& file) override;
  FileResult<FileStatus> status_of_open(int fd) override;
  std::optional<std::filesystem::path> link_target(const std::filesystem::path& file) override;
  FileResult<std::vector<std::string>> names_in(const std::filesystem::path& dir) override;
  unsigned user() override;
  bool process_runs(long pid) override;

 private:
  std::chrono::milliseconds lock_wait_;
};

// The name a save gives its new file before it takes the old one's place:
// ".tiles.sys.new-PID-N" for the stem ".tiles.sys".
std::string temporary_name(std::string_view stem, long pid, int attempt);
// The PID in such a name; nullopt for every other name.
std::optional<long> temporary_name_pid(std::string_view name, std::string_view stem);

// A file's content and its size as it was opened.
struct FileContent {
  std::string bytes;
  std::uint64_t size = 0;
};

// The whole content of a regular file, read through one descriptor opened without waiting,
// under the file's shared lock when it can be had soon; not_a_regular_file for anything else
// (a directory gives EISDIR), too_large past largest_file_read, unread.
FileResult<FileContent> read_whole_file(const std::filesystem::path& file);

// Whether the file can be opened for reading; never waits, not even on a FIFO.
bool can_open_for_reading(const std::filesystem::path& file);

}  // namespace store
