#pragma once

#include <cstdint>
#include <stdexcept>

#include "console/frame.h"
#include "console/key_event.h"

namespace console {

// The keyboard is gone (end of input, hang-up): the program leaves at once, saving nothing.
struct InputClosed : std::runtime_error {
  InputClosed() : std::runtime_error("input closed") {}
};

// What the console needs from the outside world: a screen to show frames on, a keyboard that
// yields keys (and pointer presses, where there is a mouse or a touch screen), and a
// loudspeaker. The terminal, the tests and the browser each provide one.
class Device {
 public:
  virtual ~Device() = default;

  // Show this frame (the device may write only what changed since the last one).
  virtual void present(const Frame& frame) = 0;

  // The next key or press, blocking until there is one. Throws InputClosed.
  virtual KeyEvent read_key() = 0;

  // True when read_key would return at once; takes nothing.
  virtual bool key_waiting() = 0;

  // Sound a tone and return when it has ended. The console has already dropped tones of
  // 40 Hz or less; a duration below 5 hundredths is a tick.
  virtual void play_tone(std::uint16_t duration_cs, int frequency) = 0;
};

}  // namespace console
