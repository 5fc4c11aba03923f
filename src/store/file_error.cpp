/*
 * Makes a FileError from an errno and words it for a message. Errno values get the system's own
 * text, the program's reasons a fixed one.
 */
#include "store/file_error.h"

#include <system_error>

namespace store {

FileError FileError::of_errno(int number) {
  if (number == 0) return {};
  return {Kind::system, number};
}

std::string FileError::text() const {
  switch (kind) {
    case Kind::none: return "no error";
    case Kind::system: return std::generic_category().message(number);
    case Kind::not_a_regular_file: return "not a regular file";
    case Kind::changed_meanwhile: return "it changed while being saved";
    case Kind::unsafe_link: return "not following another user's link in a shared directory";
    case Kind::not_supported: return "not supported";
    case Kind::too_large: return "file too large";
    case Kind::locked_by_another: return "another program is writing it";
  }
  // Reached only by a value outside the enum. Without a default case, the compiler can warn when a
  // new kind has no text.
  return "unknown error";
}

}  // namespace store
