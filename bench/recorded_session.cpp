/*
 * Feeds scripted keys to the program and files each frame it presents under the step whose key was
 * read last.
 */
#include "recorded_session.h"

#include <algorithm>

#include "console/headless_device.h"

namespace bench {

RecordingDevice::RecordingDevice(std::vector<Step> steps) {
  for (const Step& step : steps) {
    keys_ += step.keys;
    step_ends_.push_back(keys_.size());
  }
  // Moved only after the loop, which still reads the steps.
  recording_.steps = std::move(steps);
}

int RecordingDevice::step_being_answered() const {
  if (next_ == 0) return Recording::start_up;
  // Steps of 1 and 2 keys end at 1 and 3: with one key read this finds step 0, with two or three
  // step 1.
  const auto end = std::lower_bound(step_ends_.begin(), step_ends_.end(), next_);
  return static_cast<int>(end - step_ends_.begin());
}

void RecordingDevice::present(const console::Frame& frame) {
  recording_.frames.push_back(frame);
  recording_.answers.push_back(step_being_answered());
}

console::KeyEvent RecordingDevice::read_key() {
  return console::key_event_from([this] {
    if (next_ >= keys_.size()) throw console::ScriptExhausted();
    return static_cast<unsigned char>(keys_[next_++]);
  });
}

bool RecordingDevice::key_waiting() { return next_ < keys_.size(); }

}  // namespace bench
