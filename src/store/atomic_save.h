#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_ops.h"

namespace store {

// Why a replacement failed: what was being done and what it failed with.
struct ReplaceFailure {
  std::string step;
  int error = 0;                  // an errno or one of the reasons of file_ops.h
  std::string to_string() const;  // e.g. "cannot write: No space left on device"
};

// Replaces the file's content with `bytes` so that a reader sees the old content or the new,
// never a mixture: a new file beside it, written and synced, renamed over it. Only a regular
// file the user may write is replaced, or one created where there is none; a symbolic link is
// followed to the file it leads to, and the link stays, unless it is another user's link in a
// sticky world-writable directory (the kernel's rule for shared directories). On a failure
// before the rename the old file is untouched and nothing new is left.
//
// Where no new file can be made beside it (a directory the user may not write), the file is
// rewritten in place instead: not atomic, so a failure on the way may leave it damaged, but
// the run's settings are not lost for want of a new file.
//
// After a replacement, new files that saves killed before their rename left beside it are
// removed: files of the user, named as a save names them, whose process has ended.
std::optional<ReplaceFailure> replace_file(FileOps& ops, const std::filesystem::path& file,
                                           std::string_view bytes);

}  // namespace store
