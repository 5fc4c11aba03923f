/*
 * Turns a fact file into the facts of a store and back, with every failure worded for the user.
 * Loading reads the whole file first, then parses it line by line and adds each fact as soon as
 * its line is read. Saving builds the whole text in memory before it hands it to replace_file,
 * whose failure is carried over into a SaveError.
 */
#include "store/fact_file.h"

#include <cstdio>
#include <new>

#include "store/atomic_save.h"
#include "store/fact_reader.h"
#include "store/fact_writer.h"

namespace store {

std::string LoadError::to_string() const {
  std::string where = file;
  if (line > 0) where += ":" + std::to_string(line) + ":" + std::to_string(column);
  return where + ": error: " + message;
}

std::string SaveError::to_string() const { return file + ": error: " + reason; }

bool file_exists(const std::filesystem::path& file) { return can_open_for_reading(file); }

std::optional<LoadError> load_fact_text(FactStore& facts, std::string_view text,
                                        const std::string& file) {
  // Counted before a line is parsed, so the first line is 1 and 0 stays free for errors about the
  // whole file.
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    // A last line without a line feed takes all that is left. "a\nb" and "a\nb\n" both give two
    // lines, since the loop ends once the text is empty.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    auto parsed = parse_fact_line(line);
    if (auto* problem = std::get_if<LineProblem>(&parsed)) {
      return LoadError{file, line_number, problem->column, std::move(problem->message)};
    }
    facts.add_fact(std::move(std::get<Fact>(parsed)));
  }
  return std::nullopt;
}

namespace {

// "100 GiB", "64.1 MiB": in the binary units `ls -lh` and `truncate -s` use, rounded up, so
// that a size just past a limit does not read as the limit.
std::string size_text(std::uint64_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  int unit = 0;
  double size = static_cast<double>(bytes);
  while (size >= 1024 && unit < 6) {
    size /= 1024;
    ++unit;
  }
  if (unit == 0) return std::to_string(bytes) + " bytes";
  char text[32];
  // Adding just under one before the cast cuts upwards: 64 MiB and one byte gives 640.00001
  // tenths, which becomes 641 and prints as "64.1 MiB".
  const double tenths = static_cast<double>(static_cast<std::uint64_t>(size * 10 + 0.999999));
  if (static_cast<std::uint64_t>(tenths) % 10 == 0) {
    std::snprintf(text, sizeof text, "%.0f %s", tenths / 10, units[unit]);
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", tenths / 10, units[unit]);
  }
  return text;
}

std::optional<LoadError> read_facts(FactStore& facts, const std::filesystem::path& file) {
  auto content = read_whole_file(file);
  if (content.error == not_a_regular_file)
    return LoadError{file.string(), 0, 0, content.error.text()};
  // The size is filled in even though nothing was read, so the message can name it.
  if (content.error == too_large)
    return LoadError{file.string(), 0, 0, "file too large (" + size_text(content.value.size) + ")"};
  if (content.error) return LoadError{file.string(), 0, 0, "cannot read: " + content.error.text()};
  return load_fact_text(facts, content.value.bytes, file.string());
}

}  // namespace

std::optional<LoadError> load_facts(FactStore& facts, const std::filesystem::path& file) {
  try {
    return read_facts(facts, file);
  } catch (const std::bad_alloc&) {
    // Facts added before the memory ran out stay in the store.
    return LoadError{file.string(), 0, 0, "not enough memory to read it"};
  }
}

std::optional<SaveError> save_facts(const FactStore& facts, const std::filesystem::path& file) {
  SystemFileOps ops;
  return save_facts(facts, file, ops);
}

std::optional<SaveError> save_facts(const FactStore& facts, const std::filesystem::path& file,
                                    FileOps& ops) {
  auto failure = replace_file(ops, file, facts_text(facts));
  if (failure) {
    return SaveError{file.string(), failure->to_string(), failure->left, failure->had_file};
  }
  return std::nullopt;
}

}  // namespace store
