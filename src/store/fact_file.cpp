/*
 * Moves facts between a settings file and a FactStore. Loading reads the whole file into memory,
 * cuts it at line feeds and gives each piece to the line parser, stopping at the first bad line.
 * Saving renders the whole store as one string and hands that to the file replacement. Failures
 * come back as values that carry the file's name.
 */
#include "store/fact_file.h"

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
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    // Without a line feed the rest is the last line. A text ending in one line feed has no further
    // line, but a second one gives an empty line, which the parser refuses.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    auto parsed = parse_fact_line(line);
    if (auto* problem = std::get_if<LineProblem>(&parsed)) {
      return LoadError{file, line_number, problem->column, std::move(problem->message)};
    }
    facts.add_fact(std::move(std::get<Fact>(parsed)));
  }
  return std::nullopt;
}

std::optional<LoadError> load_facts(FactStore& facts, const std::filesystem::path& file) {
  auto content = read_whole_file(file);
  // This reason reads as a full message, so it goes without the prefix.
  if (content.error == not_a_regular_file)
    return LoadError{file.string(), 0, 0, error_text(content.error)};
  if (content.error)
    return LoadError{file.string(), 0, 0, "cannot read: " + error_text(content.error)};
  return load_fact_text(facts, content.value, file.string());
}

std::optional<SaveError> save_facts(const FactStore& facts, const std::filesystem::path& file) {
  SystemFileOps ops;
  return save_facts(facts, file, ops);
}

std::optional<SaveError> save_facts(const FactStore& facts, const std::filesystem::path& file,
                                    FileOps& ops) {
  auto failure = replace_file(ops, file, facts_text(facts));
  if (failure) return SaveError{file.string(), failure->to_string()};
  return std::nullopt;
}

}  // namespace store
