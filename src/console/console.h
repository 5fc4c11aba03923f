#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/frame.h"
#include "console/window.h"

namespace console {

class Device;

// A window's two attributes: its interior's and its frame's (0: no frame).
struct WindowColors {
  int attr = 0;
  int frame_attr = 0;
};

// What the palette recolours: the current window's interior or its frame.
enum class PaletteTarget { interior, frame };

// What query_window reports, in the form open_window takes.
struct WindowInfo {
  int number = 0;
  int attr = 0;
  int frame_attr = 0;
  std::string title;
  int row = 0;
  int col = 0;
  int height = 0;
  int width = 0;
};

// Overlapping text windows on the 25 × 80 screen, the keyboard and the loudspeaker.
//
// The console is a model: it keeps the windows, front to back, each with its own image, and
// composites them over blank cells (space, 0x07). It hands the screen to its Device lazily,
// whenever the program is about to block (a key wait, a tone) and on present(), so every step
// is seen and nothing is sent twice.
//
// Attributes are taken as the program stores them (any 16-bit value) and reported back by
// query_window as given; the screen shows their low 8 bits. A frame attribute of 0 means no
// frame. The current window receives all output; positions inside it count from the
// interior's top-left cell.
class Console {
 public:
  static constexpr int max_windows = 31;

  explicit Console(Device& device);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Opens a window on top and makes it current; its interior starts blank in attr with the
  // cursor at (0, 0). Fails, changing nothing, beyond 31 windows, for a number outside 1-127,
  // or for a rectangle off the screen or too small to hold its frame and one interior cell.
  bool open_window(int number, WindowColors colors, std::string_view title, Rect outer);
  // Brings the newest window with this number to the front, as it was last left.
  bool select_window(int number);
  // Removes the current window; the window current when it was opened (else the newest left)
  // becomes current and comes to the front.
  bool close_window();
  void clear_window();
  void recolor_window(int attr);
  // 0 drops the frame (the window shrinks to its interior); anything else draws it, growing
  // one around an unframed window. The interior never moves, so a frame grown around an
  // interior at the screen's edge shows only where it is on the screen, and query_window
  // then reports a rectangle reaching past it.
  void frame_window(int frame_attr);
  WindowInfo query_window() const;

  void move_cursor(int row, int col);
  // At the cursor in the window attribute; what passes the right edge is dropped and the
  // cursor stays at the edge. A tab blanks the cells up to the next multiple of 8.
  void put_text(std::string_view text);
  void put_number(int value);
  void put_newline();
  void paint_field(int row, int col, int length, int attr);
  void write_field(int row, int col, int length, std::string_view text);

  // The next key character; an extended key gives 0 and then its scan code, a pointer press
  // its one pointer_code (pointer_press.h).
  int wait_key();
  // True when a key is waiting; takes nothing.
  bool poll_key();
  // An edited line of at most 127 characters, ended by Enter; nothing for Esc, or for
  // Ctrl+Z on an empty line. Echoed from the cursor (what passes the right edge is kept but
  // not shown); after Esc the echo stays on the screen as typed. Pointer presses are ignored.
  std::optional<std::string> read_line();

  // The interactive colour palette over the current window, for its frame or its interior. A
  // starting value outside 0-127 (settings may hold any 16-bit value) is kept until a key moves the
  // highlight, which stands on the value's low seven bits; Esc gives back the exact starting value.
  // A pointer press on a colour's cell moves the highlight there, and one on the highlighted cell
  // acts as Enter.
  void pick_colors(PaletteTarget target);

  // Duration in hundredths of a second, read as unsigned 16 bits; 40 Hz or less is no tone
  // and no wait. Returns when the tone has ended.
  void play_tone(int duration, int frequency);

  // Whether the text cursor shows while the program waits for a key (it does by default).
  void set_cursor_shown(bool shown);

  // Hands the current screen to the device if it changed since it was last handed over.
  void present();

  // The screen as composited now, and the open windows, for the program and its tests.
  const Frame& screen() const;
  int window_count() const;
  // Numbers of the open windows, back to front.
  std::vector<int> window_stack() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace console
