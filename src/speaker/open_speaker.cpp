/*
 * Chooses the speaker: the ALSA default device if support was built in and it opens, else the
 * silent one.
 */
#include "speaker/silent_speaker.h"
#include "speaker/open_speaker.h"

#ifdef KAVRIN_HAVE_ALSA
#include "speaker/alsa_speaker.h"
#endif

namespace speaker {

using console::Clock;
using console::Speaker;

std::unique_ptr<Speaker> open_speaker(Clock& clock) {
#ifdef KAVRIN_HAVE_ALSA
  if (auto speaker = open_alsa_speaker(clock, "default")) return speaker;
#endif
  return make_silent_speaker(clock);
}

}  // namespace speaker
