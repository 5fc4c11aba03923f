#pragma once

#include <sys/types.h>

#include <cstdint>

namespace bench {

// What the kernel counts for a running process, summed over its threads.
struct ProcStats {
  std::uint64_t cpu_ns = 0;              // time on a CPU, user and system
  std::uint64_t voluntary_switches = 0;  // the process slept (a wake-up follows each)
  std::uint64_t involuntary_switches = 0;
  int threads = 0;
};

ProcStats proc_stats(pid_t pid);

// Peak and current resident size, in kB.
struct Memory {
  long peak_kb = -1;  // VmHWM
  long now_kb = -1;   // VmRSS
};

Memory proc_memory(pid_t pid);

}  // namespace bench
