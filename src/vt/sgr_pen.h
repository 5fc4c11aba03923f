#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/frame.h"
#include "vt/sgr_colors.h"

namespace vt {

using console::Cell;

// Attribute bits: foreground 0x0F, background 0x70, blink 0x80.
inline constexpr int all_attr_bits = 0xFF;

// A glyph in its own background colour shows nothing but that colour (on the Linux console
// blink brightens the background, so there a blinking one shows). Such a cell is drawn as a
// blank.
// These are asked of every cell of a changed row, so they are inline.
inline bool hidden_glyph(const Cell& cell, ColorMode mode) {
  if ((cell.attr & 0x0F) != ((cell.attr >> 4) & 0x07)) return false;
  return mode != ColorMode::linux_console || (cell.attr & 0x80) == 0;
}

inline bool blank_char(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

// The character a cell is drawn with: its own, or a space where its glyph cannot be seen.
inline std::uint8_t drawn_char(const Cell& cell, ColorMode mode) {
  return !blank_char(cell.ch) && hidden_glyph(cell, mode) ? std::uint8_t{' '} : cell.ch;
}

// The attribute bits a cell shows. A blank (space, NUL, 0xFF, or a glyph hidden in its own
// background) shows only its background, so its foreground need not be sent; on the Linux
// console blink brightens the background, so there it shows too.
inline int visible_bits(const Cell& cell, ColorMode mode) {
  if (!blank_char(cell.ch) && !hidden_glyph(cell, mode)) return all_attr_bits;
  return mode == ColorMode::linux_console ? 0xF0 : 0x70;
}

// What SGR has set: colours and blink as the PC attribute they amount to without reverse
// video, and whether reverse video is on. With it on, the foreground is one of 0-7, so that
// the two swap exactly.
struct PenState {
  std::uint8_t attr = 0x07;
  bool reverse = false;
  friend bool operator==(const PenState&, const PenState&) = default;
};

// The terminal's SGR state; unknown until first set.
class Pen {
 public:
  Pen() = default;
  explicit Pen(std::optional<PenState> state) : state_(state) {}

  std::optional<PenState> state() const { return state_; }
  // The attribute cells written now show.
  std::optional<std::uint8_t> shown() const {
    if (!state_) return std::nullopt;
    const std::uint8_t a = state_->attr;
    // Reverse video swaps the colours, blink kept; the foreground is 0-7 then.
    return state_->reverse
               ? static_cast<std::uint8_t>((a & 0x80) | ((a & 0x07) << 4) | ((a >> 4) & 0x07))
               : a;
  }
  // Whether cells written now look as the cell should.
  bool shows(const Cell& cell, ColorMode mode) const {
    return shows(cell.attr, visible_bits(cell, mode));
  }
  bool shows(std::uint8_t attr, int bits) const {
    const auto now = shown();
    return now && ((*now ^ attr) & bits) == 0;
  }
  // Whether erased cells now take this background: erasing gives neither blink nor reverse
  // video in every terminal alike, so both must be off.
  bool erases_with(int background) const {
    return state_ && !state_->reverse && (state_->attr & 0xF0) == (background << 4);
  }

  // Appends the SGR sequence that makes the pen agree with attr in `bits`, sending only the
  // parameters that change and swapping the colours with reverse video where that is
  // shorter; nothing when it agrees already.
  void change(std::string& out, std::uint8_t attr, int bits, ColorMode mode);
  // The same for erasing in a background colour.
  void change_for_erase(std::string& out, int background, ColorMode mode);
  // The bytes change() would append.
  std::size_t change_cost(std::uint8_t attr, int bits, ColorMode mode) const;
  std::size_t erase_change_cost(int background, ColorMode mode) const;

 private:
  // The state to go to, and the bytes of its SGR sequence (0: none).
  struct Plan {
    PenState to;
    std::size_t size;
  };
  Plan plan(std::uint8_t attr, int bits, ColorMode mode, bool reverse_allowed) const;
  // Each parameter followed by ';'. Sizes are counted without building the text, as every
  // change is priced against the other way of making it.
  std::string params_to(const PenState& to, ColorMode mode) const;
  std::size_t params_size(const PenState& to, ColorMode mode) const;
  void apply(std::string& out, const Plan& plan, ColorMode mode);

  std::optional<PenState> state_;
};

}  // namespace vt
