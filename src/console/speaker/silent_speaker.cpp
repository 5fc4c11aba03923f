#include "console/speaker/silent_speaker.h"

namespace console {
namespace {

class SilentSpeaker final : public Speaker {
 public:
  explicit SilentSpeaker(Clock& clock) : clock_(clock) {}

  void play_tone(std::uint16_t duration_cs, int /*frequency*/) override {
    clock_.sleep_until(clock_.now() + std::chrono::milliseconds(duration_cs * 10));
  }

 private:
  Clock& clock_;
};

}  // namespace

std::unique_ptr<Speaker> make_silent_speaker(Clock& clock) {
  return std::make_unique<SilentSpeaker>(clock);
}

}  // namespace console
