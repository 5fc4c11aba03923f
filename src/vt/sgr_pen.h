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

// The attribute bits a cell shows. A blank (space, NUL, 0xFF) shows only its background, so
// its foreground need not be sent; on the Linux console blink brightens the background, so
// there it shows too.
int visible_bits(std::uint8_t ch, ColorMode mode);

// The terminal's SGR state, as the PC attribute it amounts to; unknown until first set.
class Pen {
 public:
  Pen() = default;
  explicit Pen(std::optional<std::uint8_t> attr) : attr_(attr) {}

  std::optional<std::uint8_t> attr() const { return attr_; }
  // Whether cells written now look as the cell should.
  bool shows(const Cell& cell, ColorMode mode) const {
    return attr_ && ((*attr_ ^ cell.attr) & visible_bits(cell.ch, mode)) == 0;
  }
  // Appends the SGR sequence that makes the pen agree with attr in `bits`, sending only the
  // parameters that change; nothing when it agrees already.
  void change(std::string& out, std::uint8_t attr, int bits, ColorMode mode);

 private:
  void append_changes(std::string& params, std::uint8_t attr, int changed, ColorMode mode) const;

  std::optional<std::uint8_t> attr_;
};

}  // namespace vt
