#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_ops.h"

namespace store {

// What a failed replacement left where the file is.
enum class Left {
  as_it_was,      // the old content, byte for byte, or still no file where there was none
  new_content,    // the new content is in place; only its survival of a crash is in doubt
  maybe_damaged,  // a rewrite in place failed and the old bytes could not be put back
};

// Why a replacement failed: what was being done, what it failed with, and what is left.
struct ReplaceFailure {
  std::string step;
  FileError error;
  Left left = Left::as_it_was;
  bool had_file = false;          // something stood under the name before the save
  std::string to_string() const;  // e.g. "cannot write: No space left on device"
};

// Replaces the file's content with `bytes` so that a reader sees the old content or the new,
// never a mixture: a new file beside it, written and synced, renamed over it. Only a regular
// file the user may write is replaced, or one created where there is none; a symbolic link is
// followed to the file it leads to, and the link stays, unless it is another user's link in a
// sticky world-writable directory (the kernel's rule for shared directories). On a failure
// before the rename the old file is untouched and nothing new is left.
//
// Where the directory refuses a new file (no permission, a read-only mount), the file is
// rewritten in place instead, under its lock, so that two games cannot interleave and a game
// reading it sees the old content or the new. The old content is read first and kept: the
// new bytes past its end go in first, so that a full disk stops the save before an old byte
// is touched; a failure after that writes the old bytes back. Only when that fails as well is
// the file left damaged, and the failure says so. Any other reason for no new file (a full
// disk, a quota, a descriptor limit, an I/O error) fails the save with the old file untouched.
//
// After a replacement, new files that saves killed before their rename left beside it are
// removed: files of the user, named as a save names them, whose process has ended.
std::optional<ReplaceFailure> replace_file(FileOps& ops, const std::filesystem::path& file,
                                           std::string_view bytes);

}  // namespace store
