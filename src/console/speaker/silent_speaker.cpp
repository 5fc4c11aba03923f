/*
 * Paces tones through TonePacer without producing samples, so a run of tones keeps its timing.
 */
#include "console/speaker/silent_speaker.h"

#include "console/speaker/pc_timer.h"
#include "console/speaker/tone_pacer.h"

namespace console {
namespace {

class SilentSpeaker final : public Speaker {
 public:
  explicit SilentSpeaker(Clock& clock) : pacer_(clock) {}

  void play_tone(std::uint16_t duration_cs, int frequency) override {
    // Returning before the pacer is used means a dropped tone takes no time.
    if (!sounds_at_all(frequency)) return;
    pacer_.finish_tone(pacer_.start_tone().at, duration_cs);
  }

 private:
  TonePacer pacer_;
};

}  // namespace

std::unique_ptr<Speaker> make_silent_speaker(Clock& clock) {
  return std::make_unique<SilentSpeaker>(clock);
}

}  // namespace console
