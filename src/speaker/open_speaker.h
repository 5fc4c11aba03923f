#pragma once

#include <memory>

#include "console/speaker.h"

namespace speaker {

// The real clock.
console::Clock& system_clock();

// The ALSA speaker when a sound device opens, else a silent one that keeps the same time.
std::unique_ptr<console::Speaker> open_speaker(console::Clock& clock);

}  // namespace speaker
