#pragma once

#include <optional>
#include <string_view>

#include "context/context.h"

namespace setup {

// "Sound Setup": the test sound, the current duration, and a new value to try, until the
// value is left unchanged.
void sound_setup(context::Context& ctx);

// A whole number in -32768..32767 with blanks around it and an optional "-" before it.
std::optional<int> text_to_int(std::string_view text);

}  // namespace setup
