#include <thread>

#include "speaker/open_speaker.h"

namespace speaker {
using console::Clock;

namespace {

class SteadyClock final : public Clock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }
  void sleep_until(time_point when) override { std::this_thread::sleep_until(when); }
};

}  // namespace

Clock& system_clock() {
  // Stateless, so one shared instance is not a mutable singleton.
  static SteadyClock clock;
  return clock;
}

}  // namespace speaker
