#pragma once

#include <memory>

#include "console/speaker.h"

namespace speaker {

using console::Clock;
using console::Speaker;

// A speaker without sound that keeps the same time as a real one.
std::unique_ptr<Speaker> make_silent_speaker(Clock& clock);

}  // namespace speaker
