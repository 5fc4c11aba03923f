#pragma once

#include <memory>

#include "console/speaker/speaker.h"

namespace console {

// A speaker without sound that keeps the same time as a real one.
std::unique_ptr<Speaker> make_silent_speaker(Clock& clock);

}  // namespace console
