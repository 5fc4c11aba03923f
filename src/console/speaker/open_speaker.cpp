#include "console/speaker/silent_speaker.h"
#include "console/speaker/speaker.h"

namespace console {

std::unique_ptr<Speaker> open_speaker(Clock& clock) { return make_silent_speaker(clock); }

}  // namespace console
