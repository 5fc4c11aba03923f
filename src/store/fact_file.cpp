// Placeholder until the fact text format lands.
#include "store/fact_file.h"

namespace store {
std::string LoadError::to_string() const { return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": error: " + message; }
std::string SaveError::to_string() const { return file + ": error: " + reason; }
bool file_exists(const std::filesystem::path&) { return false; }
std::optional<LoadError> load_facts(FactStore&, const std::filesystem::path&) { return std::nullopt; }
std::optional<SaveError> save_facts(const FactStore&, const std::filesystem::path&) { return std::nullopt; }
}  // namespace store
