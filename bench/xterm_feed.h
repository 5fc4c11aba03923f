#pragma once

#include <optional>
#include <string>
#include <vector>

namespace bench {

// What is fed to the terminal: a set-up, not timed, then the steps, one write each.
struct Feed {
  std::string set_up;
  std::vector<std::string> steps;
};

bool write_feed(const std::string& path, const Feed& feed);

// Run inside the terminal: writes the set-up, waits until the terminal has shown it (its
// answer to a cursor position request), then writes the steps and waits again. Writes the
// nanoseconds of the second part to `result_path`. Returns the exit status.
int feed_terminal(const std::string& feed_path, const std::string& result_path);

// Runs a headless X server for the life of the object.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& display() const { return display_; }

 private:
  int pid_ = -1;
  std::string display_;
};

// Runs `program feed-arguments` in an 80 × 25 xterm on `display` and returns the nanoseconds
// it reported, or nothing when xterm could not be run.
std::optional<double> time_in_xterm(const std::string& display, const std::string& program,
                                    const std::string& feed_path);

}  // namespace bench
