#pragma once

#include <string>

namespace store {

// What stopped a file operation: nothing, an errno, or one of the program's own reasons.
struct FileError {
  enum class Kind {
    none,
    system,  // `number` is the errno
    not_a_regular_file,
    changed_meanwhile,
    unsafe_link,
    not_supported,
    too_large,
    locked_by_another,
  };
  Kind kind = Kind::none;
  int number = 0;

  // None for 0.
  static FileError of_errno(int number);
  explicit operator bool() const { return kind != Kind::none; }
  bool is(int errno_number) const { return kind == Kind::system && number == errno_number; }
  bool operator==(const FileError&) const = default;
  // "No such file or directory", "not a regular file" ...
  std::string text() const;
};

inline constexpr FileError not_a_regular_file{FileError::Kind::not_a_regular_file};
inline constexpr FileError changed_meanwhile{FileError::Kind::changed_meanwhile};
inline constexpr FileError unsafe_link{FileError::Kind::unsafe_link};
inline constexpr FileError not_supported{FileError::Kind::not_supported};
inline constexpr FileError too_large{FileError::Kind::too_large};
inline constexpr FileError locked_by_another{FileError::Kind::locked_by_another};

}  // namespace store
