#include "vt/sgr_pen.h"

namespace vt {

int visible_bits(std::uint8_t ch, ColorMode mode) {
  const bool blank = ch == ' ' || ch == 0x00 || ch == 0xFF;
  if (!blank) return all_attr_bits;
  return mode == ColorMode::linux_console ? 0xF0 : 0x70;
}

void Pen::change(std::string& out, std::uint8_t attr, int bits, ColorMode mode) {
  // An unknown pen is reset and set whole, so that nothing left over (bold, underline) shows.
  const int changed = attr_ ? (*attr_ ^ attr) & bits : all_attr_bits;
  if (changed == 0) return;
  std::string params = attr_ ? "" : "0;";
  append_changes(params, attr, changed, mode);
  params.pop_back();  // the last ';'
  if (!params.empty()) out += "\x1b[" + params + "m";
  attr_ = static_cast<std::uint8_t>(((attr_ ? *attr_ : 0) & ~changed) | (attr & changed));
}

void Pen::append_changes(std::string& params, std::uint8_t attr, int changed,
                         ColorMode mode) const {
  const int fg = attr & 0x0F;
  const bool known = attr_.has_value();
  const bool linux_console = mode == ColorMode::linux_console;
  if (changed & (linux_console ? 0x07 : 0x0F)) {
    append_foreground(params, fg, mode);
    params += ';';
  }
  // After a reset, bold and blink are off already.
  if (linux_console && (changed & 0x08) && (known || (fg & 8))) params += (fg & 8) ? "1;" : "22;";
  if (changed & 0x70) {
    append_background(params, (attr >> 4) & 7, mode);
    params += ';';
  }
  if ((changed & 0x80) && (known || (attr & 0x80))) params += (attr & 0x80) ? "5;" : "25;";
}

}  // namespace vt
