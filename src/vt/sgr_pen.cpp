#include "vt/sgr_pen.h"

namespace vt {
namespace {

bool blank_char(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

int blank_bits(ColorMode mode) { return mode == ColorMode::linux_console ? 0xF0 : 0x70; }

// The colours swapped, blink kept: what reverse video shows of a pen whose foreground is 0-7.
std::uint8_t swapped(std::uint8_t attr) {
  return static_cast<std::uint8_t>((attr & 0x80) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07));
}

}  // namespace

bool hidden_glyph(const Cell& cell, ColorMode mode) {
  if ((cell.attr & 0x0F) != ((cell.attr >> 4) & 0x07)) return false;
  return mode != ColorMode::linux_console || (cell.attr & 0x80) == 0;
}

std::uint8_t drawn_char(const Cell& cell, ColorMode mode) {
  return !blank_char(cell.ch) && hidden_glyph(cell, mode) ? std::uint8_t{' '} : cell.ch;
}

int visible_bits(const Cell& cell, ColorMode mode) {
  return blank_char(cell.ch) || hidden_glyph(cell, mode) ? blank_bits(mode) : all_attr_bits;
}

std::optional<std::uint8_t> Pen::shown() const {
  if (!state_) return std::nullopt;
  return state_->reverse ? swapped(state_->attr) : state_->attr;
}

void Pen::change(std::string& out, std::uint8_t attr, int bits, ColorMode mode) {
  if (shows(attr, bits)) return;
  apply(out, plan(attr, bits, mode, true));
}

void Pen::change_for_erase(std::string& out, int background, ColorMode mode) {
  if (erases_with(background)) return;
  apply(out, plan(static_cast<std::uint8_t>(background << 4), 0xF0, mode, false));
}

std::size_t Pen::change_cost(std::uint8_t attr, int bits, ColorMode mode) const {
  if (shows(attr, bits)) return 0;
  return plan(attr, bits, mode, true).params.size() + 2;
}

std::size_t Pen::erase_change_cost(int background, ColorMode mode) const {
  if (erases_with(background)) return 0;
  return plan(static_cast<std::uint8_t>(background << 4), 0xF0, mode, false).params.size() + 2;
}

void Pen::apply(std::string& out, const Plan& plan) {
  if (!plan.params.empty()) {
    out += "\x1b[";
    out.append(plan.params, 0, plan.params.size() - 1);  // without the last ';'
    out += 'm';
  }
  state_ = plan.to;
}

Pen::Plan Pen::plan(std::uint8_t attr, int bits, ColorMode mode, bool reverse_allowed) const {
  // An unknown pen is reset and set whole, so that nothing left over (bold, underline) shows.
  if (!state_) {
    const PenState to{attr, false};
    return {to, params_to(to, mode)};
  }
  const std::uint8_t now = state_->attr;
  const PenState plain{static_cast<std::uint8_t>((now & ~bits) | (attr & bits)), false};
  Plan best{plain, params_to(plain, mode)};
  // Reverse video: the background goes in as the foreground, the foreground (0-7 only) as
  // the background.
  const bool fg_wanted = (bits & 0x0F) != 0;
  if (!reverse_allowed || (fg_wanted && (attr & 0x08))) return best;
  int sgr = (now & 0x80) | ((attr >> 4) & 0x07);
  sgr |= fg_wanted ? (attr & 0x07) << 4 : now & 0x70;
  if (bits & 0x80) sgr = (sgr & 0x7F) | (attr & 0x80);
  const PenState reversed{static_cast<std::uint8_t>(sgr), true};
  std::string params = params_to(reversed, mode);
  if (params.size() < best.params.size()) best = {reversed, std::move(params)};
  return best;
}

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
