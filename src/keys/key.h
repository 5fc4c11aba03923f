#pragma once

#include "console/console.h"

namespace keys {

// The named key values that read_key returns, in their fixed order, and after them `press`:
// a pointer press on a screen cell, which no key gives. `break_` and `char_` are the keys
// break and char, renamed around the C++ keywords.
enum class KeyKind {
  cr,
  esc,
  break_,
  tab,
  btab,
  del,
  bdel,
  ctrlbdel,
  ins,
  end,
  home,
  fkey,
  up,
  down,
  left,
  right,
  ctrlleft,
  ctrlright,
  ctrlend,
  ctrlhome,
  pgup,
  pgdn,
  ctrlpgup,
  ctrlpgdn,
  char_,
  otherspec,
  press,
};

struct Key {
  KeyKind kind = KeyKind::otherspec;
  int fkey = 0;          // 1..30 for KeyKind::fkey
  unsigned char ch = 0;  // the character for KeyKind::char_
  int row = 0;           // the screen cell for KeyKind::press, from 0
  int col = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Classifies one key press: k its first character, scan the second when k is 0. A pointer
// press is one value (console/pointer_press.h) and has no second.
Key classify_key(int k, int scan);

// Waits for one whole key press, or a pointer press, and names it.
Key read_key(console::Console& console);

// Waits for one whole key press and drops it, for "press a key": an extended key's scan code
// is taken too, so nothing of it is left for the next reader. A pointer press serves as well.
void take_key_press(console::Console& console);

}  // namespace keys
