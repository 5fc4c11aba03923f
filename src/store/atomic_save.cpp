#include "store/atomic_save.h"

#include <cerrno>

namespace store {
namespace {

constexpr unsigned new_file_mode = 0644;
constexpr int link_hop_limit = 40;  // as the kernel's own limit on nested links
constexpr unsigned sticky = 01000;
constexpr unsigned world_writable = 0002;

using Type = FileStatus::Type;

std::filesystem::path directory_of(const std::filesystem::path& file) {
  auto dir = file.parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

// What the save is to replace: the file a chain of links ends at, and what it is now.
struct Target {
  std::filesystem::path file;
  std::optional<FileStatus> existing;  // none: it is to be created
  std::optional<ReplaceFailure> failure;
};

Target refused(std::string step, int error) {
  return {{}, std::nullopt, ReplaceFailure{std::move(step), error}};
}

// In a sticky world-writable directory anyone may plant a link; it is followed only when it
// is the user's own or the directory owner's, as the kernel's fs.protected_symlinks has it.
// Kept here whether or not the system enforces it.
bool may_follow(FileOps& ops, const std::filesystem::path& link, const FileStatus& status) {
  if (status.owner == ops.user()) return true;
  auto dir = ops.status_of(directory_of(link) / ".");
  if (dir.error) return false;
  if ((dir.value.mode & (sticky | world_writable)) != (sticky | world_writable)) return true;
  return dir.value.owner == status.owner;
}

Target find_target(FileOps& ops, std::filesystem::path file) {
  for (int hop = 0;; ++hop) {
    auto status = ops.status_of(file);
    if (status.error == ENOENT) return {file, std::nullopt, std::nullopt};
    if (status.error) return refused("cannot be written", status.error);
    if (status.value.type == Type::link) {
      if (hop == link_hop_limit) return refused("cannot follow link", ELOOP);
      if (!may_follow(ops, file, status.value)) return refused("cannot be written", unsafe_link);
      auto target = ops.link_target(file);
      if (!target) return refused("cannot be written", changed_meanwhile);
      file = target->is_absolute() ? *target : file.parent_path() / *target;
      continue;
    }
    if (status.value.type != Type::regular) return refused("cannot be written", not_a_regular_file);
    if (int error = ops.check_writable(file)) return refused("cannot be written", error);
    return {file, status.value, std::nullopt};
  }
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

// Gives the new file its mode, content and a sync; it stays open.
std::optional<ReplaceFailure> fill(FileOps& ops, int fd, const std::optional<FileStatus>& old,
                                   std::string_view bytes) {
  if (old) {
    if (int error = ops.set_mode(fd, old->mode)) return ReplaceFailure{"cannot set mode", error};
  }
  if (int error = write_all(ops, fd, bytes)) return ReplaceFailure{"cannot write", error};
  if (int error = ops.sync(fd)) return ReplaceFailure{"cannot sync", error};
  return std::nullopt;
}

std::optional<ReplaceFailure> closing(FileOps& ops, int fd, std::optional<ReplaceFailure> failure) {
  int error = ops.close(fd);
  if (!failure && error != 0) failure = ReplaceFailure{"cannot close", error};
  return failure;
}

// The new content beside the old file under a temporary name, or why there is none.
struct NewFile {
  std::filesystem::path file;
  std::optional<ReplaceFailure> failure;
  bool not_created = false;  // the directory took no new file at all
};

NewFile not_created(int error) { return {{}, ReplaceFailure{"cannot create file", error}, true}; }

// Unnamed until it is complete, so that a save killed on the way leaves nothing behind.
std::optional<NewFile> write_unnamed(FileOps& ops, const std::filesystem::path& dir,
                                     std::string_view stem, const std::optional<FileStatus>& old,
                                     std::string_view bytes) {
  auto created = ops.create_unnamed(dir, old ? old->mode : new_file_mode);
  if (created.error == not_supported) return std::nullopt;
  if (created.error) return not_created(created.error);
  const int fd = created.value;
  auto failure = fill(ops, fd, old, bytes);
  FileResult<std::filesystem::path> named;
  if (!failure) {
    named = ops.name_unnamed(fd, dir, stem);
    if (named.error && named.error != not_supported)
      failure = ReplaceFailure{"cannot name file", named.error};
  }
  failure = closing(ops, fd, failure);
  if (failure) {
    if (named.error == 0 && !named.value.empty()) ops.unlink(named.value);
    return NewFile{{}, failure};
  }
  if (named.error == not_supported) return std::nullopt;
  return NewFile{named.value, std::nullopt};
}

NewFile write_named(FileOps& ops, const std::filesystem::path& dir, std::string_view stem,
                    const std::optional<FileStatus>& old, std::string_view bytes) {
  auto created = ops.create_unique(dir, stem, old ? old->mode : new_file_mode);
  if (created.error) return not_created(created.error);
  auto failure = closing(ops, created.value.fd, fill(ops, created.value.fd, old, bytes));
  if (failure) {
    ops.unlink(created.value.file);
    return {{}, failure};
  }
  return {created.value.file, std::nullopt};
}

// The old file written anew through its own name, for when no new file can be made beside
// it. The new bytes go over the old ones before the rest is cut off, so that a write that
// fails at once leaves the old content whole.
std::optional<ReplaceFailure> rewrite_in_place(FileOps& ops, const std::filesystem::path& file,
                                               const FileStatus& old, std::string_view bytes) {
  auto opened = ops.open_for_writing(file);
  if (opened.error) return ReplaceFailure{"cannot open for writing", opened.error};
  const int fd = opened.value;
  std::optional<ReplaceFailure> failure;
  auto now = ops.status_of_open(fd);
  if (now.error || now.value.type != Type::regular || !now.value.same_file(old)) {
    failure = ReplaceFailure{"cannot be written", now.error ? now.error : changed_meanwhile};
  }
  if (!failure) {
    if (int error = write_all(ops, fd, bytes)) failure = ReplaceFailure{"cannot write", error};
  }
  if (!failure) {
    if (int error = ops.truncate(fd, bytes.size()))
      failure = ReplaceFailure{"cannot truncate", error};
  }
  if (!failure) {
    if (int error = ops.sync(fd)) failure = ReplaceFailure{"cannot sync", error};
  }
  return closing(ops, fd, failure);
}

void remove_stale_new_files(FileOps& ops, const std::filesystem::path& dir, std::string_view stem) {
  auto names = ops.names_in(dir);
  if (names.error) return;
  for (const std::string& name : names.value) {
    auto pid = temporary_name_pid(name, stem);
    if (!pid || ops.process_runs(*pid)) continue;
    auto status = ops.status_of(dir / name);
    if (status.error || status.value.type != Type::regular || status.value.owner != ops.user())
      continue;
    ops.unlink(dir / name);
  }
}

std::optional<ReplaceFailure> replace_by_rename(FileOps& ops, const std::filesystem::path& file,
                                                const std::filesystem::path& dir,
                                                const NewFile& fresh) {
  if (int error = ops.rename(fresh.file, file)) {
    ops.unlink(fresh.file);
    return ReplaceFailure{"cannot rename", error};
  }
  // The new content is in place; only its survival of a crash is still in doubt.
  if (int error = ops.sync_directory(dir)) return ReplaceFailure{"cannot sync directory", error};
  return std::nullopt;
}

}  // namespace

std::string ReplaceFailure::to_string() const { return step + ": " + error_text(error); }

std::optional<ReplaceFailure> replace_file(FileOps& ops, const std::filesystem::path& file,
                                           std::string_view bytes) {
  const Target target = find_target(ops, file);
  if (target.failure) return target.failure;
  const auto dir = directory_of(target.file);
  const std::string stem = "." + target.file.filename().string();

  auto fresh = write_unnamed(ops, dir, stem, target.existing, bytes);
  if (!fresh) fresh = write_named(ops, dir, stem, target.existing, bytes);
  std::optional<ReplaceFailure> failure;
  if (fresh->not_created && target.existing) {
    failure = rewrite_in_place(ops, target.file, *target.existing, bytes);
  } else if (fresh->failure) {
    failure = fresh->failure;
  } else {
    failure = replace_by_rename(ops, target.file, dir, *fresh);
  }
  if (!failure) remove_stale_new_files(ops, dir, stem);
  return failure;
}

}  // namespace store
