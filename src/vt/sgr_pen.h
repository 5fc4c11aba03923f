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
bool hidden_glyph(const Cell& cell, ColorMode mode);

// The character a cell is drawn with: its own, or a space where its glyph cannot be seen.
std::uint8_t drawn_char(const Cell& cell, ColorMode mode);

// The attribute bits a cell shows. A blank (space, NUL, 0xFF, or a glyph hidden in its own
// background) shows only its background, so its foreground need not be sent; on the Linux
// console blink brightens the background, so there it shows too.
int visible_bits(const Cell& cell, ColorMode mode);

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
  std::optional<std::uint8_t> shown() const;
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
  struct Plan {
    PenState to;
    std::string params;  // each parameter followed by ';'
  };
  Plan plan(std::uint8_t attr, int bits, ColorMode mode, bool reverse_allowed) const;
  std::string params_to(const PenState& to, ColorMode mode) const;
  void apply(std::string& out, const Plan& plan);

  std::optional<PenState> state_;
};

}  // namespace vt
