#pragma once

#include <chrono>
#include <vector>

#include "console/speaker.h"

namespace speaker_test {

// A clock that does not wait: sleeping moves it on, and every look at it costs `cost`, as the
// program's own work between tones would.
class FakeClock : public console::Clock {
 public:
  explicit FakeClock(std::chrono::microseconds cost = {}) : cost_(cost) {}

  time_point now() override {
    now_ += cost_;
    return now_;
  }
  void sleep_until(time_point when) override {
    sleeps.push_back(when);
    now_ = std::max(now_, when);
  }
  void pass(std::chrono::milliseconds time) { now_ += time; }
  time_point peek() const { return now_; }

  std::vector<time_point> sleeps;

 private:
  std::chrono::microseconds cost_;
  time_point now_{std::chrono::hours(1)};
};

}  // namespace speaker_test
