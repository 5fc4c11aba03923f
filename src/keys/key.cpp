#include "keys/key.h"

namespace keys {
namespace {

Key named(KeyKind kind) { return Key{kind, 0, 0}; }

Key function_key(int number) { return Key{KeyKind::fkey, number, 0}; }

Key classify_ordinary(int k) {
  switch (k) {
    case 13: return named(KeyKind::cr);
    case 27: return named(KeyKind::esc);
    case 3: return named(KeyKind::break_);
    case 9: return named(KeyKind::tab);
    case 8: return named(KeyKind::bdel);
    case 127: return named(KeyKind::ctrlbdel);
    default: return Key{KeyKind::char_, 0, static_cast<unsigned char>(k)};
  }
}

Key classify_extended(int s) {
  switch (s) {
    case 15: return named(KeyKind::btab);
    case 83: return named(KeyKind::del);
    case 82: return named(KeyKind::ins);
    case 72: return named(KeyKind::up);
    case 80: return named(KeyKind::down);
    case 75: return named(KeyKind::left);
    case 77: return named(KeyKind::right);
    case 73: return named(KeyKind::pgup);
    case 81: return named(KeyKind::pgdn);
    case 79: return named(KeyKind::end);
    case 71: return named(KeyKind::home);
    case 115: return named(KeyKind::ctrlleft);
    case 116: return named(KeyKind::ctrlright);
    case 117: return named(KeyKind::ctrlend);
    case 118: return named(KeyKind::ctrlpgdn);
    case 119: return named(KeyKind::ctrlhome);
    case 132: return named(KeyKind::ctrlpgup);
    default: break;
  }
  // F1..F10 and a stray 69 first, then the shifted and control rows; both ranges are closed
  // on both sides so Alt+F1 (104) and beyond stay unnamed.
  if (s > 58 && s < 70) return function_key(s - 58);
  if (s >= 84 && s < 104) return function_key(s - 73);
  return named(KeyKind::otherspec);
}

}  // namespace

Key classify_key(int k, int scan) {
  return k == 0 ? classify_extended(scan) : classify_ordinary(k);
}

Key read_key(console::Console& console) {
  const int k = console.wait_key();
  const int scan = k == 0 ? console.wait_key() : 0;
  return classify_key(k, scan);
}

}  // namespace keys
