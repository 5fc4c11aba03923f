#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/atomic_save.h"
#include "store/fact_store.h"
#include "store/file_ops.h"

namespace store {

// Where and why a fact file could not be read: printed as `file:line:column: error: message`.
// Line 0 means the file as a whole could not be read; the report then has no position.
struct LoadError {
  std::string file;  // as the user knows it, e.g. "tiles.sys"
  int line = 0;      // from 1
  int column = 0;    // from 1, counting bytes
  std::string message;
  std::string to_string() const;
};

// Why a save failed, and what it left: the old file as it was, unless `left` says otherwise.
struct SaveError {
  std::string file;
  std::string reason;
  Left left = Left::as_it_was;
  bool had_file = false;  // there was a file to keep
  std::string to_string() const;
};

bool file_exists(const std::filesystem::path& file);

// Appends the facts of a file's text to the store in line order; `file` names it in the
// error. On an error the store keeps the facts of the lines before it.
std::optional<LoadError> load_fact_text(FactStore& facts, std::string_view text,
                                        const std::string& file);

// Appends the file's facts to the store in line order. On an error the store keeps the facts
// of the lines before it. A file larger than largest_file_read is refused unread, and running
// out of memory is an error that names the file.
std::optional<LoadError> load_facts(FactStore& facts, const std::filesystem::path& file);

// Replaces the file, atomically, with every fact of the store in save order.
std::optional<SaveError> save_facts(const FactStore& facts, const std::filesystem::path& file);
std::optional<SaveError> save_facts(const FactStore& facts, const std::filesystem::path& file,
                                    FileOps& ops);

}  // namespace store
