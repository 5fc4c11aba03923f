#pragma once

#include <array>
#include <cstdint>

#include "console/device.h"
#include "console/frame.h"

namespace browser {

using console::Device;
using console::Frame;
using console::screen_cols;
using console::screen_rows;

// The screen, keyboard and loudspeaker of a web page (built only for the browser).
//
// The page half lives in the JavaScript beside this file: it draws the cells on a canvas,
// turns key events into PC key characters and plays tones with WebAudio. The blocking calls
// wait on the page's events through ASYNCIFY, so the browser stays responsive meanwhile.
class BrowserDevice final : public Device {
 public:
  BrowserDevice();
  ~BrowserDevice() override;
  BrowserDevice(const BrowserDevice&) = delete;
  BrowserDevice& operator=(const BrowserDevice&) = delete;

  // Lets go of the page: no more keys are taken and nothing blinks; the last frame stays.
  // Safe to call more than once.
  void restore();

  void present(const Frame& frame) override;
  console::KeyEvent read_key() override;
  bool key_waiting() override;
  void play_tone(std::uint16_t duration_cs, int frequency) override;

 private:
  // Character and attribute of every cell, in screen order, as the page reads them.
  std::array<std::uint8_t, screen_rows * screen_cols * 2> cells_{};
};

}  // namespace browser
