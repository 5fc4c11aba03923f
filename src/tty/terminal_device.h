#pragma once

#include <memory>
#include <string>

#include "console/device.h"
#include "console/speaker.h"
#include "vt/mouse_reports.h"

namespace tty {

using vt::MouseReporting;

// Whether a terminal smaller than the screen is asked to grow to it (and given its size back on
// the way out), or left as it is.
enum class Resizing { ask, leave_alone };

// A real terminal, raw, on the alternate screen, reporting presses of the mouse unless that is
// off: main's standard input and output, or a pseudo-terminal of a test. Restores the
// terminal on every way out: destruction, restore(), fatal signals, and around Ctrl+Z stops;
// that includes the kitty keyboard mode it pushed and the window size it asked for.
class TerminalDevice : public console::Device {
 public:
  // Keys are read from in_fd, the screen is written to out_fd. Fails (with a one-line reason,
  // nothing written to the terminal) when either is not a terminal.
  static std::unique_ptr<TerminalDevice> open(int in_fd, int out_fd,
                                              std::unique_ptr<console::Speaker> speaker,
                                              std::string& error,
                                              MouseReporting mouse = MouseReporting::on,
                                              Resizing resizing = Resizing::ask);

  // Puts the terminal back as it was found; safe to call more than once.
  virtual void restore() = 0;
};

}  // namespace tty
