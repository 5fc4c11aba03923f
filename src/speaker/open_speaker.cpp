#include "speaker/open_speaker.h"
#include "speaker/silent_speaker.h"

#ifdef KAVRIN_HAVE_ALSA
#include "speaker/alsa_speaker.h"
#endif

namespace speaker {

using console::Clock;
using console::Speaker;

std::unique_ptr<Speaker> open_speaker(Clock& clock, [[maybe_unused]] Cone cone) {
#ifdef KAVRIN_HAVE_ALSA
  if (auto speaker = open_alsa_speaker(clock, "default", cone)) return speaker;
#endif
  return make_silent_speaker(clock);
}

}  // namespace speaker
