#pragma once

// A program run to its end without a terminal: what the game answers before it opens one
// (the options, a file refused at start), and what that cost.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Where standard output goes: a pipe read by the test, /dev/full, or nowhere (closed).
enum class Output { pipe, full_device, closed };

struct PlainRun {
  std::optional<int> status;  // the wait status; nothing if it was killed at the limit
  std::string output;         // standard output, when it went to a pipe
  std::string errors;         // standard error
  long peak_kilobytes = 0;    // the largest resident set (ru_maxrss)
  double seconds = 0;
};

// Standard input is /dev/null.
PlainRun run_plain(const std::vector<std::string>& argv, const std::filesystem::path& dir,
                   Output output = Output::pipe,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace testing_support
