#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/speaker.h"
#include "speaker/tone_synth.h"

namespace speaker {

using console::Clock;

// Keeps the speakers' time: a tone ends at its start plus its duration (a tick after its own
// few milliseconds), and a tone asked for right after the one before starts where that one
// ended, so a run of tones does not drift by the time the program takes between them.
class TonePacer {
 public:
  using time_point = Clock::time_point;

  // A call this soon after the last tone returned follows it.
  static constexpr std::chrono::milliseconds follow_window{10};

  explicit TonePacer(Clock& clock) : clock_(clock) {}

  struct Start {
    time_point at;
    Continuity continuity;
  };

  // When the tone that is asked for now starts.
  Start start_tone();

  // Waits until the tone's end and remembers it for the next one; returns that end.
  time_point finish_tone(time_point start, std::uint16_t duration_cs);

  Clock& clock() { return clock_; }

 private:
  Clock& clock_;
  std::optional<time_point> last_end_;
  time_point returned_at_{};
};

}  // namespace speaker
