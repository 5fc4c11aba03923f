#include "store/atomic_save.h"

#include <cerrno>
#include <system_error>

namespace store {
namespace {

constexpr unsigned new_file_mode = 0644;
constexpr int link_hop_limit = 40;  // as the kernel's own limit on nested links

struct Resolved {
  std::filesystem::path file;
  int error = 0;
};

// Follows symbolic links to the file they end at, which need not exist yet.
Resolved resolve_links(FileOps& ops, std::filesystem::path file) {
  for (int hop = 0; hop < link_hop_limit; ++hop) {
    auto target = ops.link_target(file);
    if (!target) return {file, 0};
    file = target->is_absolute() ? *target : file.parent_path() / *target;
  }
  return {file, ELOOP};
}

std::filesystem::path directory_of(const std::filesystem::path& file) {
  auto dir = file.parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

int write_all(FileOps& ops, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    auto written = ops.write(fd, bytes);
    if (written.error != 0) return written.error;
    if (written.value == 0) return ENOSPC;  // no progress and no reason: treat as a full disk
    bytes.remove_prefix(written.value);
  }
  return 0;
}

// Fills and closes the new file; on a failure it is closed all the same.
std::optional<ReplaceFailure> fill(FileOps& ops, int fd, std::optional<unsigned> old_mode,
                                   std::string_view bytes) {
  std::optional<ReplaceFailure> failure;
  if (old_mode) {
    if (int error = ops.set_mode(fd, *old_mode)) failure = ReplaceFailure{"cannot set mode", error};
  }
  if (!failure) {
    if (int error = write_all(ops, fd, bytes)) failure = ReplaceFailure{"cannot write", error};
  }
  if (!failure) {
    if (int error = ops.sync(fd)) failure = ReplaceFailure{"cannot sync", error};
  }
  int close_error = ops.close(fd);
  if (!failure && close_error != 0) failure = ReplaceFailure{"cannot close", close_error};
  return failure;
}

}  // namespace

std::string ReplaceFailure::to_string() const {
  return step + ": " + std::generic_category().message(error);
}

std::optional<ReplaceFailure> replace_file(FileOps& ops, const std::filesystem::path& file,
                                           std::string_view bytes) {
  auto target = resolve_links(ops, file);
  if (target.error) return ReplaceFailure{"cannot follow link", target.error};
  auto dir = directory_of(target.file);
  auto old_mode = ops.mode_of(target.file);

  auto created = ops.create_unique(dir, "." + target.file.filename().string(),
                                   old_mode.value_or(new_file_mode));
  if (created.error) return ReplaceFailure{"cannot create file", created.error};

  auto failure = fill(ops, created.value.fd, old_mode, bytes);
  if (!failure) {
    if (int error = ops.rename(created.value.file, target.file)) {
      failure = ReplaceFailure{"cannot rename", error};
    }
  }
  if (failure) {
    ops.unlink(created.value.file);
    return failure;
  }
  // The new content is in place; only its survival of a crash is still in doubt.
  if (int error = ops.sync_directory(dir)) return ReplaceFailure{"cannot sync directory", error};
  return std::nullopt;
}

}  // namespace store
