#pragma once

#include <string>
#include <vector>

#include "console/key_event.h"
#include "console/pointer_press.h"

namespace testing_support {

// A key as a key script spells it: its character, 0 and the scan code, or a press's
// pointer_code. Tests compare what a device or decoder gives with scripts written that way.
inline std::vector<int> script_codes(const console::KeyEvent& key) {
  switch (key.kind) {
    case console::KeyEvent::Kind::character: return {key.code};
    case console::KeyEvent::Kind::extended: return {0, key.code};
    case console::KeyEvent::Kind::press: return {console::pointer_code(key.at)};
  }
  return {};
}

// The same for keys only, as the characters of a string.
inline std::string script_chars(const console::KeyEvent& key) {
  std::string out;
  for (const int code : script_codes(key)) out += static_cast<char>(code);
  return out;
}

}  // namespace testing_support
