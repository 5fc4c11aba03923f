#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace console {

// Time as the speaker paces itself by it; tests give one that does not wait.
class Clock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~Clock() = default;
  virtual time_point now() = 0;
  virtual void sleep_until(time_point when) = 0;
};

// The PC loudspeaker. play_tone returns at the tone's start plus its duration (a tick: plus its
// own few milliseconds), and not before the sound has been heard, so the program's timing is
// the same with or without a sound card.
class Speaker {
 public:
  virtual ~Speaker() = default;
  // duration in hundredths of a second; frequency above 40 Hz (the console drops the rest).
  virtual void play_tone(std::uint16_t duration_cs, int frequency) = 0;

  // While the program waits for a key: when the speaker wants rest() called, so that a sound
  // device left quiet after a sound stops and a sound server can let its graph sleep. Nothing
  // when there is nothing to stop.
  virtual std::optional<Clock::time_point> rest_due() const { return std::nullopt; }
  virtual void rest() {}
};

}  // namespace console
