// Every input in the fuzz corpus, run through the same checks as the fuzz targets, so that
// the faults they once found stay fixed in every build, with or without a fuzzing compiler.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check.h"

namespace {

namespace fs = std::filesystem;

// The corpus has one directory per fuzz target, and each file in it becomes a test case of its
// own. The files are listed and sorted before the tests run; each test then reads its file and
// hands the bytes to the check of its target, which returns a description of the problem or
// nothing.
struct CorpusInput {
  std::string target;
  fs::path file;
};

void PrintTo(const CorpusInput& input, std::ostream* os) {
  *os << input.target << "/" << input.file.filename().string();
}

std::vector<CorpusInput> corpus(const std::string& target) {
  std::vector<CorpusInput> inputs;
  const fs::path dir = fs::path(KAVRIN_FUZZ_CORPUS) / target;
  // Throws if the directory does not exist. Subdirectories are not entered.
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) inputs.push_back({target, entry.path()});
  }
  // The order of a directory listing is unspecified, so sorting keeps the order of the cases
  // stable.
  std::sort(inputs.begin(), inputs.end(),
            [](const CorpusInput& a, const CorpusInput& b) { return a.file < b.file; });
  return inputs;
}

std::vector<std::uint8_t> bytes_of(const fs::path& file) {
  // Binary mode and the buffer iterators pass each byte on unchanged, whitespace included. A file
  // that cannot be opened gives an empty vector.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string case_name(const testing::TestParamInfo<CorpusInput>& info) {
  std::string name = info.param.file.filename().string();
  for (char& c : name) {
    // Test names may hold just letters, digits and underscores, and must be unique in a suite. Two
    // files named a-b and a_b would collide here.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

using Check = std::optional<std::string> (*)(fuzz_checks::Bytes);

void replay(const CorpusInput& input, Check check) {
  const std::vector<std::uint8_t> bytes = bytes_of(input.file);
  const std::optional<std::string> problem = check(bytes);
  // The message is evaluated only on failure, when problem holds a value to dereference.
  EXPECT_FALSE(problem) << *problem;
}

class FactLineCorpus : public testing::TestWithParam<CorpusInput> {};
TEST_P(FactLineCorpus, HoldsItsProperties) { replay(GetParam(), fuzz_checks::check_fact_lines); }
INSTANTIATE_TEST_SUITE_P(Inputs, FactLineCorpus, testing::ValuesIn(corpus("fact_line")), case_name);

class KeyDecoderCorpus : public testing::TestWithParam<CorpusInput> {};
TEST_P(KeyDecoderCorpus, HoldsItsProperties) { replay(GetParam(), fuzz_checks::check_key_decoder); }
INSTANTIATE_TEST_SUITE_P(Inputs, KeyDecoderCorpus, testing::ValuesIn(corpus("key_decoder")),
                         case_name);

class ProgramCorpus : public testing::TestWithParam<CorpusInput> {};
TEST_P(ProgramCorpus, HoldsItsProperties) { replay(GetParam(), fuzz_checks::check_program); }
INSTANTIATE_TEST_SUITE_P(Inputs, ProgramCorpus, testing::ValuesIn(corpus("program")), case_name);

}  // namespace
