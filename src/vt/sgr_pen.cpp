/*
 * Finds the shorter SGR sequence that takes the terminal from its present state to one where a
 * cell looks right. A request the pen does not already meet goes to plan(), which prices the
 * candidate states with params_size(); apply() then writes the chosen one through params_to() and
 * records it as the new state. The cost methods stop after planning, so a caller can compare
 * routes without changing the pen.
 */
#include "vt/sgr_pen.h"

#include <array>

namespace vt {
namespace {

// Bytes of the SGR parameters for each PC colour, each with its ';'.
struct ColourSizes {
  std::array<std::array<std::uint8_t, 16>, 4> foreground, background;
};

ColourSizes colour_sizes() {
  ColourSizes sizes{};
  // Relies on ColorMode being numbered 0 to 3; a fifth mode needs larger arrays and a higher
  // bound.
  for (int mode = 0; mode < 4; ++mode) {
    for (int pc = 0; pc < 16; ++pc) {
      std::string fg, bg;
      append_foreground(fg, pc, static_cast<ColorMode>(mode));
      append_background(bg, pc & 7, static_cast<ColorMode>(mode));
      sizes.foreground[mode][pc] = static_cast<std::uint8_t>(fg.size() + 1);
      sizes.background[mode][pc] = static_cast<std::uint8_t>(bg.size() + 1);
    }
  }
  return sizes;
}

const ColourSizes& sizes_of_colours() {
  static const ColourSizes sizes = colour_sizes();
  return sizes;
}

}  // namespace

void Pen::change(std::string& out, std::uint8_t attr, int bits, ColorMode mode) {
  if (shows(attr, bits)) return;
  apply(out, plan(attr, bits, mode, true), mode);
}

void Pen::change_for_erase(std::string& out, int background, ColorMode mode) {
  if (erases_with(background)) return;
  // The foreground is left out of the bits, so a known pen keeps its own; blink is asked to be
  // off, and reverse video is barred.
  apply(out, plan(static_cast<std::uint8_t>(background << 4), 0xF0, mode, false), mode);
}

std::size_t Pen::change_cost(std::uint8_t attr, int bits, ColorMode mode) const {
  if (shows(attr, bits)) return 0;
  return plan(attr, bits, mode, true).size;
}

std::size_t Pen::erase_change_cost(int background, ColorMode mode) const {
  if (erases_with(background)) return 0;
  return plan(static_cast<std::uint8_t>(background << 4), 0xF0, mode, false).size;
}

void Pen::apply(std::string& out, const Plan& plan, ColorMode mode) {
  // With nothing to send, params would be empty and its size less one would wrap round.
  if (plan.size > 0) {
    const std::string params = params_to(plan.to, mode);
    out += "\x1b[";
    out.append(params, 0, params.size() - 1);  // without the last ';'
    out += 'm';
  }
  state_ = plan.to;
}

Pen::Plan Pen::plan(std::uint8_t attr, int bits, ColorMode mode, bool reverse_allowed) const {
  const auto sized = [&](PenState to) {
    const std::size_t params = params_size(to, mode);
    // For example "31;" counts 3 and goes out as the 5 bytes ESC [ 3 1 m.
    return Plan{to, params == 0 ? 0 : params + 2};  // CSI, less the last ';', and 'm'
  };
  // An unknown pen is reset and set whole, so that nothing left over (bold, underline) shows.
  if (!state_) return sized({attr, false});
  const std::uint8_t now = state_->attr;
  const Plan plain = sized({static_cast<std::uint8_t>((now & ~bits) | (attr & bits)), false});
  // Reverse video: the background goes in as the foreground, the foreground (0-7 only) as
  // the background.
  const bool fg_wanted = (bits & 0x0F) != 0;
  // A bright foreground cannot be swapped in, as the background holds only 0-7.
  if (!reverse_allowed || (fg_wanted && (attr & 0x08))) return plain;
  // From 0x07 to 0x70 in ansi16, plain needs 30;47 (8 bytes), while the swapped state is 0x07
  // again and needs only 7 (4 bytes).
  int sgr = (now & 0x80) | ((attr >> 4) & 0x07);
  sgr |= fg_wanted ? (attr & 0x07) << 4 : now & 0x70;
  if (bits & 0x80) sgr = (sgr & 0x7F) | (attr & 0x80);
  const Plan reversed = sized({static_cast<std::uint8_t>(sgr), true});
  // A tie goes to the plain state.
  return reversed.size < plain.size ? reversed : plain;
}

std::size_t Pen::params_size(const PenState& to, ColorMode mode) const {
  const ColourSizes& sizes = sizes_of_colours();
  const auto m = static_cast<std::size_t>(mode);
  const bool known = state_.has_value();
  std::size_t size = known ? 0 : 2;
  // A reset leaves the terminal's default colours, so from an unknown state both colours are sent.
  const int changed = known ? (state_->attr ^ to.attr) : all_attr_bits;
  const int fg = to.attr & 0x0F;
  const bool linux_console = mode == ColorMode::linux_console;
  if (changed & (linux_console ? 0x07 : 0x0F)) size += sizes.foreground[m][fg];
  if (linux_console && (changed & 0x08) && (known || (fg & 8))) size += (fg & 8) ? 2 : 3;
  if (changed & 0x70) size += sizes.background[m][(to.attr >> 4) & 7];
  if ((changed & 0x80) && (known || (to.attr & 0x80))) size += (to.attr & 0x80) ? 2 : 3;
  if ((known && state_->reverse != to.reverse) || (!known && to.reverse)) {
    size += to.reverse ? 2 : 3;
  }
  return size;
}

// Must make the same tests as params_size(), or prices and bytes part. The reset leads because it
// would undo parameters before it: an unknown pen going to 0x1E in ansi16 gives "0;93;44;",
// counted as 8.
std::string Pen::params_to(const PenState& to, ColorMode mode) const {
  const bool known = state_.has_value();
  std::string params = known ? "" : "0;";
  const int changed = known ? (state_->attr ^ to.attr) : all_attr_bits;
  const int fg = to.attr & 0x0F;
  const bool linux_console = mode == ColorMode::linux_console;
  if (changed & (linux_console ? 0x07 : 0x0F)) {
    append_foreground(params, fg, mode);
    params += ';';
  }
  // After a reset, bold and blink are off already.
  if (linux_console && (changed & 0x08) && (known || (fg & 8))) params += (fg & 8) ? "1;" : "22;";
  if (changed & 0x70) {
    append_background(params, (to.attr >> 4) & 7, mode);
    params += ';';
  }
  if ((changed & 0x80) && (known || (to.attr & 0x80))) params += (to.attr & 0x80) ? "5;" : "25;";
  if ((known && state_->reverse != to.reverse) || (!known && to.reverse)) {
    params += to.reverse ? "7;" : "27;";
  }
  return params;
}

}  // namespace vt
