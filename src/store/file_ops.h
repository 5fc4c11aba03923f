#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
inline constexpr int changed_meanwhile = -2;
inline constexpr int unsafe_link = -3;
inline constexpr int not_supported = -4;

// "No such file or directory", "not a regular file" ...
std::string error_text(int error);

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
  virtual FileResult<Created> create_unique(const std::filesystem::path& dir,
                                            std::string_view stem, unsigned mode) = 0;
  // Creates a file in `dir` that has no name yet, so that nothing is left of it if the process
  // dies; not_supported where the file system cannot.
  virtual FileResult<int> create_unnamed(const std::filesystem::path& dir, unsigned mode) = 0;
  // Gives a file made by create_unnamed a unique name in `dir` starting with `stem`.
  virtual FileResult<std::filesystem::path> name_unnamed(int fd, const std::filesystem::path& dir,
                                                         std::string_view stem) = 0;
  // Opens an existing file for writing, without following a link and without waiting.
  virtual FileResult<int> open_for_writing(const std::filesystem::path& file) = 0;
  // 0 when the user may write the file (not followed if it is a link), else why not.
  virtual int check_writable(const std::filesystem::path& file) = 0;
  // Sets the permission bits exactly, past the umask.
  virtual int set_mode(int fd, unsigned mode) = 0;
  // May write fewer bytes than given, as write(2) does.
  virtual FileResult<std::size_t> write(int fd, std::string_view bytes) = 0;
  virtual int truncate(int fd, std::size_t size) = 0;
  virtual int sync(int fd) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
  virtual int unlink(const std::filesystem::path& file) = 0;
  virtual int sync_directory(const std::filesystem::path& dir) = 0;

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
  FileResult<Created> create_unique(const std::filesystem::path& dir, std::string_view stem,
                                    unsigned mode) override;
  FileResult<int> create_unnamed(const std::filesystem::path& dir, unsigned mode) override;
  FileResult<std::filesystem::path> name_unnamed(int fd, const std::filesystem::path& dir,
                                                 std::string_view stem) override;
  FileResult<int> open_for_writing(const std::filesystem::path& file) override;
  int check_writable(const std::filesystem::path& file) override;
  int set_mode(int fd, unsigned mode) override;
  FileResult<std::size_t> write(int fd, std::string_view bytes) override;
  int truncate(int fd, std::size_t size) override;
  int sync(int fd) override;
  int close(int fd) override;
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  int unlink(const std::filesystem::path& file) override;
  int sync_directory(const std::filesystem::path& dir) override;
  FileResult<FileStatus> status_of(const std::filesystem::path& file) override;
  FileResult<FileStatus> status_of_open(int fd) override;
  std::optional<std::filesystem::path> link_target(const std::filesystem::path& file) override;
  FileResult<std::vector<std::string>> names_in(const std::filesystem::path& dir) override;
  unsigned user() override;
  bool process_runs(long pid) override;
};

// The name a save gives its new file before it takes the old one's place:
// ".tiles.sys.new-PID-N" for the stem ".tiles.sys".
std::string temporary_name(std::string_view stem, long pid, int attempt);
// The PID in such a name; nullopt for every other name.
std::optional<long> temporary_name_pid(std::string_view name, std::string_view stem);

// The whole content of a regular file, read through one descriptor opened without waiting;
// not_a_regular_file for anything else (a directory gives EISDIR).
FileResult<std::string> read_whole_file(const std::filesystem::path& file);

// Whether the file can be opened for reading; never waits, not even on a FIFO.
bool can_open_for_reading(const std::filesystem::path& file);

}  // namespace store
