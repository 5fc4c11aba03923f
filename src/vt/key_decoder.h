#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_event.h"
#include "vt/upper_half.h"

namespace vt {

// Turns the bytes a terminal sends into PC keys: ordinary keys as their character, extended
// keys as their PC scan code. A mouse report of a press of the primary button on the screen
// becomes a press of its cell; other reports are dropped.
//
// A sequence may arrive split over several feeds. An ESC that ends the input so far may be
// the Esc key or the start of a sequence; the decoder keeps it pending until more bytes come
// or the caller says, with esc_timeout(), that the wait for them is over.
class KeyDecoder {
 public:
  // erase_byte: the terminal's VERASE, the byte its Backspace key sends (0x7F or 0x08).
  // upper_half: the terminal's single-byte charset, where it has one; else bytes 0x80-0xFF
  // are UTF-8.
  explicit KeyDecoder(std::uint8_t erase_byte = 0x7F,
                      std::optional<UpperHalf> upper_half = std::nullopt)
      : erase_byte_(erase_byte), upper_half_(upper_half) {}

  void feed(std::string_view bytes);
  // Where the screen's top-left cell is in the terminal (the screen is centred in a larger
  // one), so that presses are placed on the screen; from 0.
  void set_origin(int row, int col);
  // Off where the terminal was not asked to report the mouse: a report is then read whole
  // and dropped (libvterm sends the old form unasked).
  void take_presses(bool take) { take_presses_ = take; }
  // No more bytes came in time: a pending ESC is the Esc key, a pending partial sequence
  // becomes what PC keys it can (ESC O: Alt+O) or is dropped.
  void esc_timeout();

  // Bytes are held back waiting for the rest of a sequence.
  bool pending() const { return !held_.empty(); }
  bool has_key() const { return !keys_.empty(); }
  // The next key or press; only when has_key().
  console::KeyEvent next_key();

 private:
  enum class AtEnd { wait, flush };
  void decode(AtEnd at_end);
  std::size_t skip_runaway(std::string_view in);

  std::uint8_t erase_byte_;
  std::optional<UpperHalf> upper_half_;
  std::string held_;
  bool skipping_ = false;  // inside a sequence too long to be any key
  int origin_row_ = 0;
  int origin_col_ = 0;
  bool take_presses_ = true;
  std::deque<console::KeyEvent> keys_;
};

}  // namespace vt
