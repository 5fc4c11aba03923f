#include "store/atomic_save.h"

#include <algorithm>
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

Target refused(std::string step, FileError error) {
  return {{}, std::nullopt, ReplaceFailure{std::move(step), error, Left::as_it_was, true}};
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
    if (status.error.is(ENOENT)) return {file, std::nullopt, std::nullopt};
    if (status.error) return refused("cannot be written", status.error);
    if (status.value.type == Type::link) {
      if (hop == link_hop_limit) return refused("cannot follow link", FileError::of_errno(ELOOP));
      if (!may_follow(ops, file, status.value)) return refused("cannot be written", unsafe_link);
      auto target = ops.link_target(file);
      if (!target) return refused("cannot be written", changed_meanwhile);
      file = target->is_absolute() ? *target : file.parent_path() / *target;
      continue;
    }
    if (status.value.type != Type::regular) return refused("cannot be written", not_a_regular_file);
    if (auto error = ops.check_writable(file)) return refused("cannot be written", error);
    return {file, status.value, std::nullopt};
  }
}

// `done` counts the bytes that went in, also when the rest fails.
FileError write_all(FileOps& ops, int fd, std::string_view bytes, std::uint64_t offset = 0,
                    std::uint64_t* done = nullptr) {
  while (!bytes.empty()) {
    auto written = ops.write_at(fd, bytes, offset);
    if (written.error) return written.error;
    if (written.value == 0) return FileError::of_errno(ENOSPC);  // no progress, no reason
    bytes.remove_prefix(written.value);
    offset += written.value;
    if (done) *done += written.value;
  }
  return {};
}

// Gives the new file its mode, content and a sync; it stays open.
std::optional<ReplaceFailure> fill(FileOps& ops, int fd, const std::optional<FileStatus>& old,
                                   std::string_view bytes) {
  if (old) {
    if (auto error = ops.set_mode(fd, old->mode)) return ReplaceFailure{"cannot set mode", error};
  }
  if (auto error = write_all(ops, fd, bytes)) return ReplaceFailure{"cannot write", error};
  if (auto error = ops.sync(fd)) return ReplaceFailure{"cannot sync", error};
  return std::nullopt;
}

std::optional<ReplaceFailure> closing(FileOps& ops, int fd, std::optional<ReplaceFailure> failure) {
  auto error = ops.close(fd);
  if (!failure && error) failure = ReplaceFailure{"cannot close", error};
  return failure;
}

// Kernels and file systems without unnamed files answer so; not_supported: no flag at all.
// EISDIR comes from kernels that take the flag for O_DIRECTORY.
bool lacks_unnamed_files(const FileError& error) {
  return error == not_supported || error.is(EOPNOTSUPP) || error.is(EISDIR) || error.is(EINVAL);
}

// Only a directory that refuses new files sends the save to a rewrite in place. A full disk,
// a quota, a descriptor limit or an I/O error would fail that rewrite too, part-way, where
// they fail a new file before anything is touched.
bool refuses_new_files(const FileError& error) {
  return error.is(EACCES) || error.is(EPERM) || error.is(EROFS);
}

// The new content beside the old file under a temporary name, or why there is none.
struct NewFile {
  std::filesystem::path file;
  std::optional<ReplaceFailure> failure;
  bool not_created = false;  // the directory took no new file at all
};

NewFile not_created(FileError error) {
  return {{}, ReplaceFailure{"cannot create file", error}, true};
}

// Unnamed until it is complete, so that a save killed on the way leaves nothing behind.
std::optional<NewFile> write_unnamed(FileOps& ops, const std::filesystem::path& dir,
                                     std::string_view stem, const std::optional<FileStatus>& old,
                                     std::string_view bytes) {
  auto created = ops.create_unnamed(dir, old ? old->mode : new_file_mode);
  if (lacks_unnamed_files(created.error)) return std::nullopt;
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
    if (!named.error && !named.value.empty()) ops.unlink(named.value);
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

// How far a rewrite in place got.
struct Progress {
  std::uint64_t past_old_end = 0;  // new bytes written after the old content
  std::uint64_t over_old = 0;      // new bytes written over the old content
  bool cut = false;                // the file was cut to the new length
  bool changed() const { return past_old_end > 0 || over_old > 0 || cut; }
};

// The new bytes past the old end go first: they need room on the disk that the old bytes'
// places do not, so a full disk stops the rewrite there, before an old byte is overwritten.
std::optional<ReplaceFailure> write_over(FileOps& ops, int fd, std::string_view old,
                                         std::string_view bytes, Progress& progress) {
  const std::size_t shared = std::min(old.size(), bytes.size());
  if (auto error = write_all(ops, fd, bytes.substr(shared), shared, &progress.past_old_end))
    return ReplaceFailure{"cannot write", error};
  if (auto error = write_all(ops, fd, bytes.substr(0, shared), 0, &progress.over_old))
    return ReplaceFailure{"cannot write", error};
  if (auto error = ops.truncate(fd, bytes.size())) return ReplaceFailure{"cannot truncate", error};
  progress.cut = true;
  if (auto error = ops.sync(fd)) return ReplaceFailure{"cannot sync", error};
  return std::nullopt;
}

// After a failure part-way: the old bytes over whatever went in, the file cut back to their
// length, synced. Bytes only added past the old end need no more than the cut.
ReplaceFailure put_back(FileOps& ops, int fd, std::string_view old, const Progress& progress,
                        ReplaceFailure failure) {
  if (!progress.changed()) return failure;
  bool back = true;
  if (progress.over_old > 0 || progress.cut) back = !write_all(ops, fd, old);
  back = back && !ops.truncate(fd, old.size()) && !ops.sync(fd);
  failure.left = back ? Left::as_it_was : Left::maybe_damaged;
  return failure;
}

std::optional<ReplaceFailure> overwrite(FileOps& ops, int fd, std::string_view old,
                                        std::string_view bytes) {
  Progress progress;
  auto failure = write_over(ops, fd, old, bytes, progress);
  if (failure) return put_back(ops, fd, old, progress, *failure);
  return std::nullopt;
}

// Locked from before the old content is read until the descriptor is closed.
std::optional<ReplaceFailure> rewrite_locked(FileOps& ops, int fd, const FileStatus& old,
                                             std::string_view bytes) {
  auto now = ops.status_of_open(fd);
  if (now.error) return ReplaceFailure{"cannot be written", now.error};
  if (now.value.type != Type::regular || !now.value.same_file(old))
    return ReplaceFailure{"cannot be written", changed_meanwhile};
  if (auto error = ops.lock(fd)) return ReplaceFailure{"cannot lock", error};
  auto kept = ops.read_all(fd);
  if (kept.error) return ReplaceFailure{"cannot read", kept.error};
  return overwrite(ops, fd, kept.value, bytes);
}

// The old file written anew through its own name, for a directory that refuses a new file.
std::optional<ReplaceFailure> rewrite_in_place(FileOps& ops, const std::filesystem::path& file,
                                               const FileStatus& old, std::string_view bytes) {
  auto opened = ops.open_for_writing(file);
  if (opened.error) return ReplaceFailure{"cannot open for writing", opened.error};
  auto failure = rewrite_locked(ops, opened.value, old, bytes);
  auto closed = ops.close(opened.value);
  if (!failure && closed) failure = ReplaceFailure{"cannot close", closed, Left::new_content};
  return failure;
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
  if (auto error = ops.rename(fresh.file, file)) {
    ops.unlink(fresh.file);
    return ReplaceFailure{"cannot rename", error};
  }
  if (auto error = ops.sync_directory(dir))
    return ReplaceFailure{"cannot sync directory", error, Left::new_content};
  return std::nullopt;
}

}  // namespace

std::string ReplaceFailure::to_string() const { return step + ": " + error.text(); }

std::optional<ReplaceFailure> replace_file(FileOps& ops, const std::filesystem::path& file,
                                           std::string_view bytes) {
  const Target target = find_target(ops, file);
  if (target.failure) return target.failure;
  const auto dir = directory_of(target.file);
  const std::string stem = "." + target.file.filename().string();

  auto fresh = write_unnamed(ops, dir, stem, target.existing, bytes);
  if (!fresh) fresh = write_named(ops, dir, stem, target.existing, bytes);
  std::optional<ReplaceFailure> failure;
  if (fresh->not_created && target.existing && refuses_new_files(fresh->failure->error)) {
    failure = rewrite_in_place(ops, target.file, *target.existing, bytes);
  } else if (fresh->failure) {
    failure = fresh->failure;
  } else {
    failure = replace_by_rename(ops, target.file, dir, *fresh);
  }
  if (!failure) {
    remove_stale_new_files(ops, dir, stem);
    return failure;
  }
  failure->had_file = target.existing.has_value();
  return failure;
}

}  // namespace store
