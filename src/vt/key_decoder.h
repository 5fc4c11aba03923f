#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "vt/upper_half.h"

namespace vt {

// Turns the bytes a terminal sends into PC key characters: ordinary keys as their code,
// extended keys as 0 followed by the PC scan code. A mouse report of a press of the primary
// button on the screen becomes its pointer_code (pointer_press.h); other reports are dropped.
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
  // No more bytes came in time: a pending ESC is the Esc key, a pending partial sequence
  // becomes what PC keys it can (ESC O: Alt+O) or is dropped.
  void esc_timeout();

  // Bytes are held back waiting for the rest of a sequence.
  bool pending() const { return !held_.empty(); }
  bool has_key() const { return !keys_.empty(); }
  // The next PC key character or pointer press; only when has_key().
  int next_key();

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
  std::deque<int> keys_;
};

}  // namespace vt
