#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/device.h"
#include "console/frame.h"

namespace bench {

// One press of the script and what it stands for ("tile move", "menu bar move" ...).
struct Step {
  std::string kind;
  std::string keys;  // PC key characters
};

// Every frame the program presented, each with the step it answers: the frames shown after
// the step's keys were read and before the next step's first key. Frames shown before the
// first key (the start-up screen) answer no step.
struct Recording {
  static constexpr int start_up = -1;
  std::vector<Step> steps;
  std::vector<console::Frame> frames;
  std::vector<int> answers;  // per frame: index into steps, or start_up
};

// Keys from a script of steps; records every frame presented; tones take no time.
class RecordingDevice final : public console::Device {
 public:
  explicit RecordingDevice(std::vector<Step> steps);

  void present(const console::Frame& frame) override;
  console::KeyEvent read_key() override;
  bool key_waiting() override;
  void play_tone(std::uint16_t, int) override {}

  const Recording& recording() const { return recording_; }
  std::size_t keys_left() const { return keys_.size() - next_; }

 private:
  int step_being_answered() const;

  Recording recording_;
  std::string keys_;
  std::vector<std::size_t> step_ends_;  // offset in keys_ just past each step
  std::size_t next_ = 0;
};

}  // namespace bench
