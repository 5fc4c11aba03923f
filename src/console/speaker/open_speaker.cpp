/*
 * Tries the ALSA device "default" when support for it is compiled in, and falls back to the silent
 * speaker if it does not open.
 */
#include "console/speaker/silent_speaker.h"
#include "console/speaker/speaker.h"

#ifdef KAVRIN_HAVE_ALSA
#include "console/speaker/alsa_speaker.h"
#endif

namespace console {

std::unique_ptr<Speaker> open_speaker(Clock& clock, [[maybe_unused]] Cone cone) {
#ifdef KAVRIN_HAVE_ALSA
  if (auto speaker = open_alsa_speaker(clock, "default", cone)) return speaker;
#endif
  return make_silent_speaker(clock);
}

}  // namespace console
