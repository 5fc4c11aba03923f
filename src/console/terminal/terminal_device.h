#pragma once

#include <memory>
#include <string>

#include "console/device.h"

namespace console {

class Speaker;

// The real terminal on standard input and output, raw, on the alternate screen. Restores the
// terminal on every way out: destruction, restore(), fatal signals, and around Ctrl+Z stops.
class TerminalDevice : public Device {
 public:
  // Fails (with a one-line reason, nothing written to the terminal) when standard input or
  // output is not a terminal.
  static std::unique_ptr<TerminalDevice> open(std::unique_ptr<Speaker> speaker, std::string& error);

  // Puts the terminal back as it was found; safe to call more than once.
  virtual void restore() = 0;
};

}  // namespace console
