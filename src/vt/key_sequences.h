#pragma once

#include <optional>
#include <string_view>

#include "console/key_event.h"

// Terminal control sequences (CSI ... final, SS3 ... final) as PC keys.
namespace vt::term_keys {

enum class Introducer { csi, ss3 };

struct ControlSequence {
  Introducer introducer = Introducer::csi;
  std::string_view parameters;     // bytes 0x30-0x3F, e.g. "15;5"
  std::string_view intermediates;  // bytes 0x20-0x2F
  char final_byte = 0;
};

enum class AltPrefix { no, yes };

// The PC key for a whole sequence, or nothing when no PC key matches.
std::optional<console::KeyEvent> decode_sequence(const ControlSequence& sequence, AltPrefix alt);

// The Linux console's F1-F5: CSI [ A to CSI [ E.
std::optional<console::KeyEvent> decode_linux_function_key(char final_byte, AltPrefix alt);

}  // namespace vt::term_keys
