#include "speaker/tone_pacer.h"

namespace speaker {

// Whether the call follows is judged from when the last tone returned, not from when it was
// due to end: a device that plays a little late must not break a run of tones apart.
TonePacer::Start TonePacer::start_tone() {
  const time_point now = clock_.now();
  if (last_end_ && now - returned_at_ <= follow_window) return {*last_end_, Continuity::follows};
  return {now, Continuity::fresh};
}

TonePacer::time_point TonePacer::finish_tone(time_point start, std::uint16_t duration_cs) {
  const time_point end = start + tone_time(duration_cs);
  clock_.sleep_until(end);
  last_end_ = end;
  returned_at_ = clock_.now();
  return end;
}

}  // namespace speaker
