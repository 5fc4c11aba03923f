#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// A program on a raw 80 x 25 pseudo-terminal of its own, with a few environment variables
// set or removed, for the figures taken from the outside: bytes, latency, idle, memory.
class PtyProcess {
 public:
  struct Env {
    std::string name;
    std::string value;  // empty: removed from the environment
  };

  PtyProcess(const std::vector<std::string>& argv, const std::vector<Env>& env,
             const std::string& dir = "");
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  Clock::time_point start_time() const { return started_at_; }

  void send(std::string_view bytes);
  // Reads until `marker` has arrived (all of it, and what came before), the program ends or
  // `limit` passes. Returns the bytes read; `found` tells whether the marker came.
  std::string read_until(std::string_view marker, std::chrono::milliseconds limit, bool* found = nullptr);
  // Everything until the program ends (or `limit`); then its exit status is collected.
  std::string read_to_end(std::chrono::milliseconds limit);
  // Reads what arrives within `quiet` of silence.
  std::string drain(std::chrono::milliseconds quiet);
  // Whether the program has ended (its status is then collected).
  bool ended();
  // Ends the program: SIGTERM, then SIGKILL if it lingers.
  void stop();

 private:
  bool read_some(std::string& into, std::chrono::milliseconds wait);

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  Clock::time_point started_at_{};
  std::string pending_;  // read past a marker, kept for the next call
};

}  // namespace bench
