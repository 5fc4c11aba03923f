#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace store {

// The result of a file operation: a value, or what stopped it (0 for success): an errno, or
// one of the program's own reasons below.
template <class T>
struct FileResult {
  T value{};
  int error = 0;
};

// Reasons of the program's own, below zero so that no errno is mistaken for them.
inline constexpr int not_a_regular_file = -1;

// "No such file or directory", "not a regular file" ...
std::string error_text(int error);

// The file system calls a save makes, one by one, so that a test can make any of them fail.
class FileOps {
 public:
  virtual ~FileOps() = default;

  // Creates a new file with a unique name in `dir` starting with `stem`, open for writing.
  struct Created {
    int fd = -1;
    std::filesystem::path file;
  };
  virtual FileResult<Created> create_unique(const std::filesystem::path& dir,
                                            std::string_view stem, unsigned mode) = 0;
  // Sets the permission bits exactly, past the umask.
  virtual int set_mode(int fd, unsigned mode) = 0;
  // May write fewer bytes than given, as write(2) does.
  virtual FileResult<std::size_t> write(int fd, std::string_view bytes) = 0;
  virtual int sync(int fd) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int unlink(const std::filesystem::path& file) = 0;
  virtual int sync_directory(const std::filesystem::path& dir) = 0;
  // The permission bits of an existing file, followed through links; nullopt when none.
  virtual std::optional<unsigned> mode_of(const std::filesystem::path& file) = 0;
  // What a symbolic link points at, as written in it; nullopt when the file is no link.
  virtual std::optional<std::filesystem::path> link_target(const std::filesystem::path& file) = 0;
};

// The real calls, straight to the operating system.
class SystemFileOps : public FileOps {
 public:
  FileResult<Created> create_unique(const std::filesystem::path& dir, std::string_view stem,
                                    unsigned mode) override;
  int set_mode(int fd, unsigned mode) override;
  FileResult<std::size_t> write(int fd, std::string_view bytes) override;
  int sync(int fd) override;
  int close(int fd) override;
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int unlink(const std::filesystem::path& file) override;
  int sync_directory(const std::filesystem::path& dir) override;
  std::optional<unsigned> mode_of(const std::filesystem::path& file) override;
  std::optional<std::filesystem::path> link_target(const std::filesystem::path& file) override;
};

// The whole content of a regular file, read through one descriptor opened without waiting;
// not_a_regular_file for anything else (a directory gives EISDIR).
FileResult<std::string> read_whole_file(const std::filesystem::path& file);

// Whether the file can be opened for reading; never waits, not even on a FIFO.
bool can_open_for_reading(const std::filesystem::path& file);

}  // namespace store
