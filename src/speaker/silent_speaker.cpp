/*
 * Plays nothing but takes a tone's time: play_tone asks the pacer for a start, then blocks until
 * the tone's end.
 */
#include "speaker/silent_speaker.h"

#include "console/pc_timer.h"
#include "speaker/tone_pacer.h"

namespace speaker {
using console::Clock;
using console::Speaker;

namespace {

class SilentSpeaker final : public Speaker {
 public:
  explicit SilentSpeaker(Clock& clock) : pacer_(clock) {}

  void play_tone(std::uint16_t duration_cs, int frequency) override {
    // Returns before touching the pacer, so no time passes and the last end stands.
    if (!console::sounds_at_all(frequency)) return;
    pacer_.finish_tone(pacer_.start_tone().at, duration_cs);
  }

 private:
  TonePacer pacer_;
};

}  // namespace

std::unique_ptr<Speaker> make_silent_speaker(Clock& clock) {
  return std::make_unique<SilentSpeaker>(clock);
}

}  // namespace speaker
