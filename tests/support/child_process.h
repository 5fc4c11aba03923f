#pragma once

// Helper programs a test starts and must stop again: a sound server, its session manager, a
// recorder. Each runs with the test's environment plus a few variables of its own.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using Environment = std::vector<std::pair<std::string, std::string>>;

class ChildProcess {
 public:
  // Standard output and error go to `log` (appended); with `pipe_output`, standard output comes
  // to output_fd() instead.
  ChildProcess(const std::vector<std::string>& argv, const Environment& environment,
               const std::filesystem::path& log, bool pipe_output = false);
  ~ChildProcess();  // stop()
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  int output_fd() const { return output_; }
  bool running();

  // SIGTERM (or `signal`), then SIGKILL if it has not ended within a few seconds; waits for it.
  void stop(int signal = 15);

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  bool reaped_ = false;
};

// Runs a program to its end and returns what it wrote on standard output (nothing if it did not
// end within `limit`, when it is killed).
std::string output_of(const std::vector<std::string>& argv, const Environment& environment,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));

// Whether a program of this name is on the PATH.
bool on_path(const std::string& program);

}  // namespace testing_support
