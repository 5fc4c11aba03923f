#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace testing_support {

// Terminal bytes as readable text (ESC spelled out, other controls as C escapes), so that a
// failing case says which sequence it was.
inline std::string shown_bytes(std::string_view bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c == 0x1B) {
      out += "ESC ";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace testing_support
