#include "vt/key_decoder.h"

#include <optional>

#include "console/key_event.h"
#include "console/pc_keys.h"
#include "vt/cp437.h"
#include "vt/key_names.h"
#include "vt/key_sequences.h"
#include "vt/mouse_reports.h"

namespace vt {
using console::KeyEvent;
using console::on_screen;
using console::PointerPress;
namespace pc_keys = console::pc_keys;

namespace {

using term_keys::AltPrefix;
using term_keys::ControlSequence;
using term_keys::Introducer;
using term_mouse::TerminalCell;

// A sequence longer than this without its final byte is garbage, not a key.
constexpr std::size_t longest_sequence = 32;

// One decoding step over the front of the held bytes.
struct Step {
  bool complete = true;    // false: the bytes so far may be the start of something longer
  std::size_t length = 0;  // bytes taken (when complete)
  std::optional<KeyEvent> key = std::nullopt;  // none: the bytes are dropped
  bool runaway = false;  // a sequence too long to be a key: skip the rest of it too
  std::optional<TerminalCell> press = std::nullopt;  // a reported press, in terminal cells
};

Step need_more() { return {false, 0}; }
Step take(std::size_t length, std::optional<KeyEvent> key = std::nullopt) {
  return {true, length, key};
}
std::optional<KeyEvent> character(std::uint8_t ch) { return KeyEvent::character(ch); }
std::optional<KeyEvent> extended(std::uint8_t scan_code) { return KeyEvent::extended(scan_code); }

bool is_parameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool is_intermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// CSI or SS3 from `start` (just past the introducer) to its final byte.
Step control_sequence(std::string_view in, std::size_t start, Introducer introducer,
                      AltPrefix alt) {
  std::size_t i = start;
  while (i < in.size() && is_parameter(static_cast<unsigned char>(in[i]))) ++i;
  const std::string_view parameters = in.substr(start, i - start);
  // rxvt ends Shift+key with '$', which is otherwise an intermediate byte.
  const bool rxvt_shift = i < in.size() && in[i] == '$' && all_digits(parameters);
  const std::size_t intermediates_start = i;
  while (!rxvt_shift && i < in.size() && is_intermediate(static_cast<unsigned char>(in[i]))) ++i;
  // Judged before looking for the end, so that where the reads split the bytes cannot matter.
  if (i > longest_sequence) return Step{true, i, std::nullopt, true};
  if (i >= in.size()) return need_more();
  const auto final_byte = static_cast<unsigned char>(in[i]);
  // A stray byte cuts the sequence short: drop what came before it and decode it afresh.
  if (!rxvt_shift && !is_final(final_byte)) return take(i);
  if (introducer == Introducer::csi && parameters.starts_with('<') && i == intermediates_start) {
    Step report = take(i + 1);
    report.press = term_mouse::sgr_press(parameters, static_cast<char>(final_byte));
    return report;
  }
  if (introducer == Introducer::csi && final_byte == 'M' && i == start) {
    const std::size_t end = i + 1 + term_mouse::x10_report_bytes;
    if (end > in.size()) return need_more();
    Step report = take(end);
    report.press = term_mouse::x10_press(in.substr(i + 1, term_mouse::x10_report_bytes));
    return report;
  }
  const ControlSequence sequence{introducer, parameters,
                                 in.substr(intermediates_start, i - intermediates_start),
                                 static_cast<char>(final_byte)};
  return take(i + 1, term_keys::decode_sequence(sequence, alt));
}

// CSI (start at '[') or SS3 (at 'O'), and the Linux console's CSI [ A..E.
Step introduced_sequence(std::string_view in, std::size_t at, AltPrefix alt) {
  if (in[at] == 'O') return control_sequence(in, at + 1, Introducer::ss3, alt);
  if (at + 1 < in.size() && in[at + 1] == '[') {
    if (at + 2 >= in.size()) return need_more();
    if (!is_final(static_cast<unsigned char>(in[at + 2]))) return take(at + 2);
    return take(at + 3, term_keys::decode_linux_function_key(in[at + 2], alt));
  }
  return control_sequence(in, at + 1, Introducer::csi, alt);
}

std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// A UTF-8 character from `at`; as its code page 437 byte when the PC has it.
Step utf8_character(std::string_view in, std::size_t at) {
  const auto lead = static_cast<unsigned char>(in[at]);
  const std::size_t length = utf8_sequence_length(lead);
  if (length == 0) return take(at + 1);
  char32_t code_point = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= in.size()) return need_more();
    const auto next = static_cast<unsigned char>(in[at + k]);
    if ((next & 0xC0) != 0x80) return take(at + k);
    code_point = (code_point << 6) | (next & 0x3F);
  }
  const auto byte = cp437::from_unicode(code_point);
  return take(at + length, byte ? character(*byte) : std::nullopt);
}

// A character of a single-byte charset; as its code page 437 byte when the PC has it.
Step single_byte_character(unsigned char byte, const UpperHalf& upper_half) {
  const auto cp437_byte = cp437::from_unicode(upper_half[byte - 0x80]);
  return take(1, cp437_byte ? character(*cp437_byte) : std::nullopt);
}

// ESC ESC: Alt+Esc, or rxvt's Alt with a sequence (ESC ESC [ A is Alt+Up).
Step double_escape(std::string_view in) {
  if (in.size() < 3) return need_more();
  if (in[2] == '[' || in[2] == 'O') return introduced_sequence(in, 2, AltPrefix::yes);
  return take(2, extended(pc_keys::scan::alt_esc));
}

Step escape(std::string_view in, bool utf8) {
  if (in.size() < 2) return need_more();
  const auto next = static_cast<unsigned char>(in[1]);
  if (next == '[' || next == 'O') return introduced_sequence(in, 1, AltPrefix::no);
  if (next == 0x1B) return double_escape(in);
  if (next == '\t') return take(2, term_keys::pc_key(term_keys::Key::shift_tab, {}));
  if (next >= 0x80) {
    // Alt with a character the PC has no Alt code for: drop the pair.
    if (!utf8) return take(2);
    const Step alt_character = utf8_character(in, 1);
    return alt_character.complete ? take(alt_character.length) : alt_character;
  }
  return take(2, term_keys::pc_alt_key(next));
}

// When no more bytes will come: what the held bytes still mean.
Step flushed(std::string_view in) {
  if (in == "\x1b") return take(1, character(pc_keys::ordinary::esc));
  if (in == "\x1b\x1b") return take(2, extended(pc_keys::scan::alt_esc));
  if (in == "\x1bO") return take(2, term_keys::pc_alt_key('O'));
  return take(in.size());
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  held_.append(bytes);
  decode(AtEnd::wait);
}

void KeyDecoder::esc_timeout() { decode(AtEnd::flush); }

void KeyDecoder::set_origin(int row, int col) {
  origin_row_ = row;
  origin_col_ = col;
}

KeyEvent KeyDecoder::next_key() {
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

// The tail of a runaway sequence, up to and with its final byte.
std::size_t KeyDecoder::skip_runaway(std::string_view in) {
  std::size_t i = 0;
  while (i < in.size() && (is_parameter(static_cast<unsigned char>(in[i])) ||
                           is_intermediate(static_cast<unsigned char>(in[i])))) {
    ++i;
  }
  if (i < in.size()) {
    skipping_ = false;
    if (is_final(static_cast<unsigned char>(in[i]))) ++i;
  }
  return i;
}

void KeyDecoder::decode(AtEnd at_end) {
  std::size_t at = skipping_ ? skip_runaway(held_) : 0;
  while (at < held_.size()) {
    const std::string_view in = std::string_view(held_).substr(at);
    const auto byte = static_cast<unsigned char>(in[0]);
    Step step;
    if (byte == 0x1B) {
      step = escape(in, !upper_half_);
    } else if (byte >= 0x80) {
      step = upper_half_ ? single_byte_character(byte, *upper_half_) : utf8_character(in, 0);
    } else if (byte == erase_byte_) {
      step = take(1, character(pc_keys::ordinary::backspace));
    } else if (byte == 0x7F || byte == 0x08) {
      // The other of the two is Ctrl+Backspace.
      step = take(1, character(pc_keys::ordinary::ctrl_backspace));
    } else if (byte == 0) {
      step = take(1, extended(pc_keys::scan::ctrl_at));
    } else {
      // Control bytes are the PC's control characters: Ctrl+J (LF) is 10, not Enter (CR).
      step = take(1, character(byte));
    }
    if (!step.complete) {
      if (at_end == AtEnd::wait) break;
      step = flushed(in);
    }
    if (step.key) keys_.push_back(*step.key);
    if (step.press && take_presses_) {
      const PointerPress press{step.press->row - origin_row_, step.press->col - origin_col_};
      if (on_screen(press)) keys_.push_back(KeyEvent::press(press));  // beside the screen: none
    }
    at += step.length;
    if (step.runaway) {
      skipping_ = true;
      at += skip_runaway(std::string_view(held_).substr(at));
    }
  }
  held_.erase(0, at);
  // The rest of a runaway sequence never came: what is typed after the wait is a new key.
  if (at_end == AtEnd::flush) skipping_ = false;
}

}  // namespace vt
