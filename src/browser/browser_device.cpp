#include "browser/browser_device.h"

#include <emscripten.h>

// The page half is set up by browser_device.js as Module.kavrinDevice.

// clang-format off
EM_JS(void, kavrin_device_open, (), { Module.kavrinDevice.open(); });
// clang-format on
// clang-format off
EM_JS(void, kavrin_device_restore, (), { Module.kavrinDevice.restore(); });
// clang-format on

// clang-format off
EM_JS(void, kavrin_device_present, (const std::uint8_t* cells, int cursor_row, int cursor_col,
                                    int cursor_visible),
      {
        Module.kavrinDevice.screen.show(HEAPU8.subarray(cells, cells + 4000), cursor_row,
                                        cursor_col, cursor_visible != 0);
      });
// clang-format on

// clang-format off
EM_ASYNC_JS(int, kavrin_device_next_key_char, (), {
  return await Module.kavrinDevice.keyboard.next();
});
// clang-format on

// clang-format off
EM_JS(int, kavrin_device_key_waiting, (), { return Module.kavrinDevice.keyboard.waiting(); });
// clang-format on

// clang-format off
EM_ASYNC_JS(void, kavrin_device_play_tone, (int duration_cs, int frequency), {
  await Module.kavrinDevice.speaker.play(duration_cs, frequency);
});
// clang-format on

namespace browser {

using console::Frame;
using console::screen_cols;
using console::screen_rows;

static_assert(screen_rows * screen_cols * 2 == 4000, "the page reads 80 x 25 cells");

BrowserDevice::BrowserDevice() { kavrin_device_open(); }

BrowserDevice::~BrowserDevice() { restore(); }

void BrowserDevice::restore() { kavrin_device_restore(); }

void BrowserDevice::present(const Frame& frame) {
  for (std::size_t i = 0; i < frame.cells.size(); ++i) {
    cells_[2 * i] = frame.cells[i].ch;
    cells_[2 * i + 1] = frame.cells[i].attr;
  }
  kavrin_device_present(cells_.data(), frame.cursor_row, frame.cursor_col,
                        frame.cursor_visible ? 1 : 0);
}

// The page hands over PC key characters and pointer_codes.
console::KeyEvent BrowserDevice::read_key() {
  return console::key_event_from([] { return kavrin_device_next_key_char(); });
}

bool BrowserDevice::key_waiting() { return kavrin_device_key_waiting() != 0; }

void BrowserDevice::play_tone(std::uint16_t duration_cs, int frequency) {
  kavrin_device_play_tone(duration_cs, frequency);
}

}  // namespace browser
