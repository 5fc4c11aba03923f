/*
 * Takes a live process's CPU time, context switches and resident memory from the text files under
 * /proc. The first two are gathered by walking the task directory, one entry per thread, and
 * adding up what each thread's own files hold; memory belongs to the process as a whole and is
 * read once. Nothing is kept between calls, so a figure for an interval is the difference of two
 * readings.
 */
#include "proc_stats.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {
namespace {

// The number after "name:" in a /proc status file; -1 when absent.
long status_field(const std::filesystem::path& file, const std::string& name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // stol skips the blanks after the colon and stops at the unit: "VmRSS:   5120 kB" gives 5120.
    if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
  }
  return -1;
}

// User and system time from the task's stat line (in clock ticks), unless the scheduler's
// own nanosecond count is kept.
std::uint64_t cpu_ns_of(const std::filesystem::path& task) {
  std::ifstream sched(task / "schedstat");
  std::uint64_t ns = 0;
  if (sched >> ns && ns > 0) return ns;
  std::ifstream in(task / "stat");
  std::string line;
  std::getline(in, line);
  // The command name may itself hold spaces or ')', so fields are counted from the last ')': field
  // 3 comes next, and skipping 3 to 13 leaves user (14) and system time (15).
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string skip;
  for (int field = 3; field < 14; ++field) fields >> skip;
  std::uint64_t user = 0, system = 0;
  fields >> user >> system;
  return (user + system) * (1'000'000'000ull / static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK)));
}

}  // namespace

ProcStats proc_stats(pid_t pid) {
  ProcStats stats;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  // With no such directory the error overload gives an empty range, and the totals stay zero.
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    stats.cpu_ns += cpu_ns_of(task.path());
    // An absent field reads as -1; clamped, it adds nothing instead of wrapping the unsigned sum.
    stats.voluntary_switches += static_cast<std::uint64_t>(
        std::max(0L, status_field(task.path() / "status", "voluntary_ctxt_switches")));
    stats.involuntary_switches += static_cast<std::uint64_t>(
        std::max(0L, status_field(task.path() / "status", "nonvoluntary_ctxt_switches")));
    ++stats.threads;
  }
  return stats;
}

Memory proc_memory(pid_t pid) {
  const std::filesystem::path status = "/proc/" + std::to_string(pid) + "/status";
  return {status_field(status, "VmHWM"), status_field(status, "VmRSS")};
}

}  // namespace bench
