/*
 * Turns raw console key codes into named keys. A code of 0 announces an extended key, whose scan
 * code follows as a second value; any other code is complete in itself, either a pointer press or
 * an ordinary key. read_key collects the one or two values and classify_key, which does no input,
 * picks the table to look them up in.
 */
#include "keys/key.h"

#include "console/pc_keys.h"
#include "console/pointer_press.h"

namespace keys {
namespace {

namespace pc = console::pc_keys;

Key named(KeyKind kind) { return Key{kind, 0, 0}; }

Key function_key(int number) { return Key{KeyKind::fkey, number, 0}; }

Key pressed(const console::PointerPress& at) { return Key{KeyKind::press, 0, 0, at.row, at.col}; }

// Codes without a name of their own become characters; the cast to unsigned char keeps those above
// 127 positive.
Key classify_ordinary(int k) {
  switch (k) {
    case pc::ordinary::enter: return named(KeyKind::cr);
    case pc::ordinary::esc: return named(KeyKind::esc);
    case pc::ordinary::ctrl_c: return named(KeyKind::break_);
    case pc::ordinary::tab: return named(KeyKind::tab);
    case pc::ordinary::backspace: return named(KeyKind::bdel);
    case pc::ordinary::ctrl_backspace: return named(KeyKind::ctrlbdel);
    default: return Key{KeyKind::char_, 0, static_cast<unsigned char>(k)};
  }
}

Key classify_extended(int s) {
  switch (s) {
    case pc::scan::shift_tab: return named(KeyKind::btab);
    case pc::scan::del: return named(KeyKind::del);
    case pc::scan::ins: return named(KeyKind::ins);
    case pc::scan::up: return named(KeyKind::up);
    case pc::scan::down: return named(KeyKind::down);
    case pc::scan::left: return named(KeyKind::left);
    case pc::scan::right: return named(KeyKind::right);
    case pc::scan::pgup: return named(KeyKind::pgup);
    case pc::scan::pgdn: return named(KeyKind::pgdn);
    case pc::scan::end: return named(KeyKind::end);
    case pc::scan::home: return named(KeyKind::home);
    case pc::scan::ctrl_left: return named(KeyKind::ctrlleft);
    case pc::scan::ctrl_right: return named(KeyKind::ctrlright);
    case pc::scan::ctrl_end: return named(KeyKind::ctrlend);
    case pc::scan::ctrl_pgdn: return named(KeyKind::ctrlpgdn);
    case pc::scan::ctrl_home: return named(KeyKind::ctrlhome);
    case pc::scan::ctrl_pgup: return named(KeyKind::ctrlpgup);
    default: break;
  }
  // F1..F10 and a stray 69 (numbered 11) first, then the shifted and control rows as 11..30;
  // both ranges are closed on both sides so Alt+F1 and beyond stay unnamed.
  using pc::scan::f1, pc::scan::f10, pc::scan::shift_f1, pc::scan::alt_f1;
  // With F1 at 59, scan 60 gives 60 - 59 + 1 = 2, and 69 gives 11, the number Shift+F1 also gets.
  if (s >= f1 && s <= f10 + 1) return function_key(s - f1 + 1);
  if (s >= shift_f1 && s < alt_f1) return function_key(s - shift_f1 + 11);
  return named(KeyKind::otherspec);
}

}  // namespace

Key classify_key(int k, int scan) {
  // Tested first, since a press is non-zero and would otherwise be cut down to a character.
  if (const auto press = console::pointer_press_of(k)) return pressed(*press);
  return k == 0 ? classify_extended(scan) : classify_ordinary(k);
}

Key read_key(console::Console& console) {
  const int k = console.wait_key();
  // The two waits stand in separate statements because C++ leaves the evaluation order of call
  // arguments open, and the scan code must be read second.
  const int scan = k == 0 ? console.wait_key() : 0;  // a press is never 0: it is whole
  return classify_key(k, scan);
}

void take_key_press(console::Console& console) { read_key(console); }

}  // namespace keys
