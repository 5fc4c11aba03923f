#pragma once

#include <memory>

#include "console/speaker.h"

namespace speaker {

using console::Clock;
using console::Speaker;

// The loudspeaker on an ALSA playback device ("default" reaches PipeWire or PulseAudio through
// their plugins); null when the device does not open as mono 16-bit at 48 kHz. The stream runs
// only while there is sound: it is stopped at rest() and started again by the next tone. Once
// open, a device that fails or stalls for good leaves the speaker silent but still keeping time.
std::unique_ptr<Speaker> open_alsa_speaker(Clock& clock, const char* device_name);

}  // namespace speaker
