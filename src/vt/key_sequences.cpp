/*
 * Turns a control sequence, already split into its parts, into a PC key. The parameter text
 * becomes numbers, the introducer and final byte choose a decoder, and that decoder finds a key
 * and its modifiers, which pc_key or ordinary_key turns into the event. An Alt prefix is added to
 * whatever modifiers the sequence itself carries. No state is kept between calls, and a step that
 * does not recognise its input ends the decoding with an empty optional.
 */
#include "vt/key_sequences.h"

#include <iterator>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "console/pc_keys.h"
#include "vt/key_names.h"

namespace vt::term_keys {
namespace {

namespace ordinary = console::pc_keys::ordinary;
using Decoded = std::optional<KeyEvent>;

// "15;5" -> {15, 5}; empty fields are 0. Private markers (? < = >) and sub-parameters (:)
// belong to no key.
std::optional<std::vector<int>> numbers(std::string_view parameters) {
  // Starting with one field means the result is never empty, so the decoders read n[0] without a
  // check. "" gives {0} and "1;" gives {1, 0}.
  std::vector<int> out{0};
  for (char c : parameters) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // Tested before the digit is added, so a field ends at 99999 at most and the int cannot
      // overflow, however many digits arrive.
      if (out.back() > 9999) return std::nullopt;
      out.back() = out.back() * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Shared by CSI and SS3. The finals are upper case, so they never collide with those of
// rxvt_arrow.
std::optional<Key> letter_key(char final_byte) {
  switch (final_byte) {
    case 'A': return Key::up;
    case 'B': return Key::down;
    case 'C': return Key::right;
    case 'D': return Key::left;
    case 'H': return Key::home;
    case 'F': return Key::end;
    case 'P': return Key::f1;
    case 'Q': return Key::f2;
    case 'R': return Key::f3;
    case 'S': return Key::f4;
    case 'Z': return Key::shift_tab;
    default: return std::nullopt;
  }
}

// rxvt's lower-case finals: Shift+arrows after CSI, Ctrl+arrows after SS3.
std::optional<Key> rxvt_arrow(char final_byte) {
  switch (final_byte) {
    case 'a': return Key::up;
    case 'b': return Key::down;
    case 'c': return Key::right;
    case 'd': return Key::left;
    default: return std::nullopt;
  }
}

struct TildeKey {
  Key key;
  bool shifted;  // the code a Linux console or rxvt sends for Shift with a lower key
};

// The numbering has gaps: 16, 22, 27 and 30 name no key, nor does 0, which is what an empty
// parameter becomes. Home and End have two numbers each because terminals differ.
std::optional<TildeKey> tilde_key(int number) {
  switch (number) {
    case 1:
    case 7: return TildeKey{Key::home, false};
    case 2: return TildeKey{Key::ins, false};
    case 3: return TildeKey{Key::del, false};
    case 4:
    case 8: return TildeKey{Key::end, false};
    case 5: return TildeKey{Key::pgup, false};
    case 6: return TildeKey{Key::pgdn, false};
    case 11: return TildeKey{Key::f1, false};
    case 12: return TildeKey{Key::f2, false};
    case 13: return TildeKey{Key::f3, false};
    case 14: return TildeKey{Key::f4, false};
    case 15: return TildeKey{Key::f5, false};
    case 17: return TildeKey{Key::f6, false};
    case 18: return TildeKey{Key::f7, false};
    case 19: return TildeKey{Key::f8, false};
    case 20: return TildeKey{Key::f9, false};
    case 21: return TildeKey{Key::f10, false};
    case 23: return TildeKey{Key::f11, false};
    case 24: return TildeKey{Key::f12, false};
    // F13-F20: what the Linux console and rxvt send for Shift+F3 to Shift+F10.
    case 25: return TildeKey{Key::f3, true};
    case 26: return TildeKey{Key::f4, true};
    case 28: return TildeKey{Key::f5, true};
    case 29: return TildeKey{Key::f6, true};
    case 31: return TildeKey{Key::f7, true};
    case 32: return TildeKey{Key::f8, true};
    case 33: return TildeKey{Key::f9, true};
    case 34: return TildeKey{Key::f10, true};
    default: return std::nullopt;
  }
}

// Only ever adds Alt: without the prefix, an Alt from the modifier parameter stays.
Modifiers with_alt(Modifiers modifiers, AltPrefix alt) {
  if (alt == AltPrefix::yes) modifiers.alt = true;
  return modifiers;
}

// The kitty keyboard protocol's numbers for the keypad's keys.
constexpr int kitty_keypad_0 = 57399;
constexpr int kitty_keypad_left = 57417;

// The keypad's keys as the characters or navigation keys they type.
std::optional<std::variant<char, Key>> keypad_key(int code) {
  // Both lists are in the protocol's order, since the offset from the first code is the index. The
  // 18 characters cover 57399 to 57416 and navigation goes on from 57417, so 57404 is '5' and
  // 57419 is Up.
  constexpr std::string_view characters = "0123456789./*-+\r=,";
  constexpr Key navigation[] = {Key::left, Key::right, Key::up,  Key::down, Key::pgup,
                                Key::pgdn, Key::home,  Key::end, Key::ins,  Key::del};
  const int at = code - kitty_keypad_0;
  if (at >= 0 && at < static_cast<int>(characters.size())) {
    return characters[static_cast<std::size_t>(at)];
  }
  const int nav = code - kitty_keypad_left;
  if (nav >= 0 && nav < static_cast<int>(std::size(navigation))) {
    return navigation[static_cast<std::size_t>(nav)];
  }
  return std::nullopt;
}

// An ordinary key with modifiers, as the PC keyboard gives it: Alt wins, then Ctrl (letters
// only), then the character itself.
Decoded ordinary_key(int code, Modifiers mods) {
  if (code == 27) {
    return mods.alt ? KeyEvent::extended(console::pc_keys::scan::alt_esc)
                    : KeyEvent::character(ordinary::esc);
  }
  // Ctrl+Enter is a line feed. Alt and Shift make no difference to Enter.
  if (code == 13) return KeyEvent::character(mods.ctrl ? '\n' : ordinary::enter);
  if (code == 9) {
    // Shift+Tab is looked up without modifiers, because its row has no Ctrl or Alt code and would
    // give nothing.
    return mods.shift ? pc_key(Key::shift_tab, {}) : KeyEvent::character(ordinary::tab);
  }
  // Both ASCII codes for erasing mean Backspace here, whichever one the terminal's own key sends.
  if (code == 127 || code == 8) {
    if (mods.alt) return std::nullopt;
    return KeyEvent::character(mods.ctrl ? ordinary::ctrl_backspace : ordinary::backspace);
  }
  // Keeps the code within printable ASCII, so the casts to a byte below lose nothing.
  if (code < 32 || code > 126) return std::nullopt;
  if (mods.alt) return pc_alt_key(static_cast<std::uint8_t>(code));
  const bool letter = code >= 'a' && code <= 'z';
  if (mods.ctrl) {
    if (!letter) return std::nullopt;
    // The low five bits of a letter are its control code: 'c', 0x63, becomes 3.
    return KeyEvent::character(static_cast<std::uint8_t>(code & 0x1F));
  }
  // 'a', 97, becomes 65. Other characters keep the code that was sent.
  if (letter && mods.shift) code -= 'a' - 'A';
  return KeyEvent::character(static_cast<std::uint8_t>(code));
}

// CSI code;modifiers u: the kitty keyboard protocol's keys (Esc as CSI 27 u, Alt and Ctrl
// with a key, the keypad), and libvterm's Ctrl+Backspace.
Decoded decode_unicode_key(const std::vector<int>& n, AltPrefix alt) {
  if (n.size() > 2) return std::nullopt;
  const Modifiers mods = with_alt(from_xterm_parameter(n.size() > 1 ? n[1] : 1), alt);
  // Looked up first, as these codes lie far above ASCII and ordinary_key would drop them. A keypad
  // character then takes the ordinary path: 57414 is '\r', so it ends as Enter, and a digit with
  // Alt gets its Alt code.
  const auto keypad = keypad_key(n[0]);
  if (keypad && std::holds_alternative<Key>(*keypad)) return pc_key(std::get<Key>(*keypad), mods);
  if (keypad) return ordinary_key(static_cast<unsigned char>(std::get<char>(*keypad)), mods);
  return ordinary_key(n[0], mods);
}

// Modifiers come from three places and add up: the second parameter, rxvt's final byte (^ Ctrl, $
// Shift, @ both) and the shifted numbers. CSI 3;5~ is Ctrl+Del, CSI 5^ is Ctrl+PgUp and CSI 25~ is
// Shift+F3.
Decoded decode_tilde(const std::vector<int>& n, char final_byte, AltPrefix alt) {
  const auto key = tilde_key(n[0]);
  if (!key || n.size() > 2) return std::nullopt;
  Modifiers mods = from_xterm_parameter(n.size() > 1 ? n[1] : 1);
  if (final_byte == '^' || final_byte == '@') mods.ctrl = true;
  if (final_byte == '$' || final_byte == '@' || key->shifted) mods.shift = true;
  return pc_key(key->key, with_alt(mods, alt));
}

Decoded decode_csi_letter(const std::vector<int>& n, char final_byte, AltPrefix alt) {
  // The first field is only a placeholder before the modifiers, so it must be left out, 0 or 1:
  // CSI 1;5A is Ctrl+Up, CSI 5A is no key.
  if (n.size() > 2 || n[0] > 1) return std::nullopt;
  // With a second field the lower-case final falls through to letter_key, which does not know it,
  // and nothing is returned.
  if (const auto arrow = rxvt_arrow(final_byte); arrow && n.size() == 1) {
    return pc_key(*arrow, with_alt({.shift = true}, alt));
  }
  const auto key = letter_key(final_byte);
  if (!key) return std::nullopt;
  return pc_key(*key, with_alt(from_xterm_parameter(n.size() > 1 ? n[1] : 1), alt));
}

Decoded decode_csi(const std::vector<int>& n, char final_byte, AltPrefix alt) {
  // clang-format off
  switch (final_byte) {
    case '~': case '^': case '$': case '@': return decode_tilde(n, final_byte, alt);
    // clang-format on
    case 'u': return decode_unicode_key(n, alt);
    default: return decode_csi_letter(n, final_byte, alt);
  }
}

// SS3 P, SS3 1;5P and SS3 5P all occur; rxvt's SS3 a-d are Ctrl+arrows.
Decoded decode_ss3(const std::vector<int>& n, char final_byte, AltPrefix alt) {
  if (n.size() > 2) return std::nullopt;
  // A single field is the modifier parameter itself, unlike in CSI: SS3 5P is Ctrl+F1. SS3 P
  // leaves 0, which means no modifiers.
  const int parameter = n.size() == 2 ? n[1] : n[0];
  if (n.size() == 2 && n[0] > 1) return std::nullopt;
  if (const auto arrow = rxvt_arrow(final_byte)) {
    // The final byte already says Ctrl, so this form is taken only without parameters.
    if (n.size() != 1 || n[0] != 0) return std::nullopt;
    return pc_key(*arrow, with_alt({.ctrl = true}, alt));
  }
  const auto key = letter_key(final_byte);
  // letter_key also knows Z, but Shift+Tab is accepted only after CSI.
  if (!key || *key == Key::shift_tab) return std::nullopt;
  return pc_key(*key, with_alt(from_xterm_parameter(parameter), alt));
}

}  // namespace

Decoded decode_sequence(const ControlSequence& sequence, AltPrefix alt) {
  // '$' falls in the range of intermediates, so rxvt's CSI 2$ is recognised only when the caller
  // passes '$' as the final byte.
  if (!sequence.intermediates.empty()) return std::nullopt;
  const auto n = numbers(sequence.parameters);
  if (!n) return std::nullopt;
  return sequence.introducer == Introducer::csi ? decode_csi(*n, sequence.final_byte, alt)
                                                : decode_ss3(*n, sequence.final_byte, alt);
}

// Kept apart from decode_sequence because the same letters after a plain CSI are arrows: CSI A is
// Up, CSI [ A is F1.
Decoded decode_linux_function_key(char final_byte, AltPrefix alt) {
  if (final_byte < 'A' || final_byte > 'E') return std::nullopt;
  // Relies on f1 to f5 being adjacent in Key: 'C' is f1 + 2, F3.
  const auto key = static_cast<Key>(static_cast<int>(Key::f1) + (final_byte - 'A'));
  return pc_key(key, with_alt({}, alt));
}

}  // namespace vt::term_keys
