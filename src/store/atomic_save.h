#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_ops.h"

namespace store {

// Why a replacement failed: what was being done and the errno it failed with.
struct ReplaceFailure {
  std::string step;
  int error = 0;
  std::string to_string() const;  // e.g. "cannot write: No space left on device"
};

// Replaces the file's content with `bytes` so that a reader sees the old content or the new,
// never a mixture: a new file beside it, written and synced, renamed over it. When the file is
// a symbolic link, the file it leads to is replaced and the link stays. On a failure before
// the rename the old file is untouched and the new one removed.
std::optional<ReplaceFailure> replace_file(FileOps& ops, const std::filesystem::path& file,
                                           std::string_view bytes);

}  // namespace store
