#include "vt/key_sequences.h"

#include <optional>
#include <vector>

#include "vt/key_names.h"

namespace vt::term_keys {
namespace {

// "15;5" -> {15, 5}; empty fields are 0. Private markers (? < = >) and sub-parameters (:)
// belong to no key.
std::optional<std::vector<int>> numbers(std::string_view parameters) {
  std::vector<int> out{0};
  for (char c : parameters) {
    if (c == ';') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (out.back() > 9999) return std::nullopt;
      out.back() = out.back() * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return out;
}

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

std::optional<TildeKey> tilde_key(int number) {
  switch (number) {
    case 1: case 7: return TildeKey{Key::home, false};
    case 2: return TildeKey{Key::ins, false};
    case 3: return TildeKey{Key::del, false};
    case 4: case 8: return TildeKey{Key::end, false};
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

Modifiers with_alt(Modifiers modifiers, AltPrefix alt) {
  if (alt == AltPrefix::yes) modifiers.alt = true;
  return modifiers;
}

// CSI code;modifier u: only Ctrl+Backspace (libvterm) and Ctrl+letters have PC codes.
std::string decode_unicode_key(const std::vector<int>& n, AltPrefix alt) {
  const Modifiers mods = with_alt(from_xterm_parameter(n.size() > 1 ? n[1] : 1), alt);
  if (mods.alt || !mods.ctrl) return {};
  const int code = n[0];
  if (code == 127 || code == 8) return "\x7f";
  if (code >= 'a' && code <= 'z') return std::string(1, static_cast<char>(code & 0x1F));
  return {};
}

std::string decode_tilde(const std::vector<int>& n, char final_byte, AltPrefix alt) {
  const auto key = tilde_key(n[0]);
  if (!key || n.size() > 2) return {};
  Modifiers mods = from_xterm_parameter(n.size() > 1 ? n[1] : 1);
  if (final_byte == '^' || final_byte == '@') mods.ctrl = true;
  if (final_byte == '$' || final_byte == '@' || key->shifted) mods.shift = true;
  return pc_key(key->key, with_alt(mods, alt));
}

std::string decode_csi_letter(const std::vector<int>& n, char final_byte, AltPrefix alt) {
  if (n.size() > 2 || n[0] > 1) return {};
  if (const auto arrow = rxvt_arrow(final_byte); arrow && n.size() == 1) {
    return pc_key(*arrow, with_alt({.shift = true}, alt));
  }
  const auto key = letter_key(final_byte);
  if (!key) return {};
  return pc_key(*key, with_alt(from_xterm_parameter(n.size() > 1 ? n[1] : 1), alt));
}

std::string decode_csi(const std::vector<int>& n, char final_byte, AltPrefix alt) {
  switch (final_byte) {
    case '~': case '^': case '$': case '@': return decode_tilde(n, final_byte, alt);
    case 'u': return decode_unicode_key(n, alt);
    default: return decode_csi_letter(n, final_byte, alt);
  }
}

// SS3 P, SS3 1;5P and SS3 5P all occur; rxvt's SS3 a-d are Ctrl+arrows.
std::string decode_ss3(const std::vector<int>& n, char final_byte, AltPrefix alt) {
  if (n.size() > 2) return {};
  const int parameter = n.size() == 2 ? n[1] : n[0];
  if (n.size() == 2 && n[0] > 1) return {};
  if (const auto arrow = rxvt_arrow(final_byte)) {
    return n.size() == 1 && n[0] == 0 ? pc_key(*arrow, with_alt({.ctrl = true}, alt))
                                      : std::string{};
  }
  const auto key = letter_key(final_byte);
  if (!key || *key == Key::shift_tab) return {};
  return pc_key(*key, with_alt(from_xterm_parameter(parameter), alt));
}

}  // namespace

std::string decode_sequence(const ControlSequence& sequence, AltPrefix alt) {
  if (!sequence.intermediates.empty()) return {};
  const auto n = numbers(sequence.parameters);
  if (!n) return {};
  return sequence.introducer == Introducer::csi ? decode_csi(*n, sequence.final_byte, alt)
                                                : decode_ss3(*n, sequence.final_byte, alt);
}

std::string decode_linux_function_key(char final_byte, AltPrefix alt) {
  if (final_byte < 'A' || final_byte > 'E') return {};
  const auto key = static_cast<Key>(static_cast<int>(Key::f1) + (final_byte - 'A'));
  return pc_key(key, with_alt({}, alt));
}

}  // namespace vt::term_keys
