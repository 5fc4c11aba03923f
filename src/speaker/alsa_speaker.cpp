#include "speaker/alsa_speaker.h"

#include <algorithm>
#include <array>
#include <span>

#include "speaker/alsa_pcm.h"
#include "console/pc_timer.h"
#include "speaker/tone_pacer.h"
#include "speaker/tone_synth.h"

namespace speaker {
using console::Clock;
using console::Speaker;

namespace {

using namespace std::chrono_literals;

// Silence put before a run of tones that starts from rest. The samples then stay this far
// ahead of the clock, so each tone is queued before the device asks for it: a sound server
// takes a whole cycle at once, and cycles are up to 1024 frames (on virtual machines, and
// where users raise the minimum for power); 5 ms more covers the program's own delays.
constexpr snd_pcm_uframes_t lead_frames = 1024 + sample_rate / 200;
// After a sound the stream stops once it has been quiet this long, so that a sound server can
// let its whole graph sleep while the program waits; the next tone starts it again.
constexpr auto rest_after = 1s;
// What closing the device waits at most for the end of the last sound.
constexpr auto last_sound_limit = 200ms;

constexpr std::chrono::microseconds frames_time(snd_pcm_uframes_t frames) {
  return std::chrono::microseconds(static_cast<long long>(frames) * 1'000'000 / sample_rate);
}

class AlsaSpeaker final : public Speaker {
 public:
  AlsaSpeaker(Clock& clock, std::unique_ptr<AlsaPcm> pcm)
      : pacer_(clock),
        pcm_(std::move(pcm)),
        lead_(std::min(lead_frames, pcm_->buffer_frames() - pcm_->period_frames())) {}
  ~AlsaSpeaker() override { let_last_sound_end(); }

  void play_tone(std::uint16_t duration_cs, int frequency) override {
    if (!console::sounds_at_all(frequency)) return;
    const TonePacer::Start start = pacer_.start_tone();
    synth_.start_tone(duration_cs, frequency, start.continuity);
    const bool sounds = synth_.samples_left() > 0 && !broken_;
    if (sounds) write_tone(start);
    const Clock::time_point end = pacer_.finish_tone(start.at, duration_cs);
    if (sounds) quiet_at_ = end + frames_time(lead_);
  }

  std::optional<Clock::time_point> rest_due() const override {
    if (!playing_) return std::nullopt;
    return quiet_at_ + rest_after;
  }

  void rest() override {
    if (playing_) pcm_->stop();
    playing_ = false;
  }

 private:
  void write_tone(const TonePacer::Start& start) {
    if (!playing_ || start.continuity == Continuity::fresh) begin_run(start.at);
    while (!broken_) {
      const std::size_t count = synth_.render(chunk_);
      if (count == 0) break;
      write(std::span(chunk_).first(count));
    }
  }

  // A run from rest starts from a known state: an empty, prepared stream and the whole lead.
  // Only while the last sound still plays is the stream kept, so that the new sound does not
  // cut the end of the last one: silence then fills the time since the last sound ended, as
  // the clock measures it, and the new one sounds as far after the key as the first did.
  // (The device's own count of what it holds moves a whole server cycle at a time.)
  void begin_run(Clock::time_point at) {
    const bool still_playing = playing_ && pacer_.clock().now() < quiet_at_ && pcm_->queued() > 0;
    if (!still_playing) {
      broken_ = !pcm_->prepare();
      playing_ = !broken_;
      run_start_ = at;
      written_ = 0;
      write_silence(lead_);
      return;
    }
    const auto since_start = std::chrono::duration_cast<std::chrono::microseconds>(at - run_start_);
    const auto due =
        static_cast<std::int64_t>(lead_) + since_start.count() * sample_rate / 1'000'000;
    if (due > written_) write_silence(static_cast<snd_pcm_uframes_t>(due - written_));
  }

  void write(std::span<const std::int16_t> samples) {
    broken_ = broken_ || !pcm_->write(samples);
    written_ += static_cast<std::int64_t>(samples.size());
  }

  void write_silence(snd_pcm_uframes_t frames) {
    broken_ = broken_ || !pcm_->write_silence(frames);
    written_ += static_cast<std::int64_t>(frames);
  }

  // The last sound plays to its end before the device closes.
  void let_last_sound_end() {
    if (!playing_ || broken_) return;
    Clock& clock = pacer_.clock();
    const Clock::time_point now = clock.now();
    // The server's own cycle in flight after the queue has run out.
    const Clock::time_point end = quiet_at_ + frames_time(lead_);
    if (end > now) clock.sleep_until(std::min(end, now + last_sound_limit));
  }

  TonePacer pacer_;
  std::unique_ptr<AlsaPcm> pcm_;
  snd_pcm_uframes_t lead_;
  ToneSynth synth_;
  std::array<std::int16_t, 960> chunk_{};
  bool playing_ = false;  // prepared and written to since the last stop
  bool broken_ = false;
  Clock::time_point quiet_at_{};   // when what has been written will have played
  Clock::time_point run_start_{};  // when the run that the stream plays began
  std::int64_t written_ = 0;       // frames written since then, its lead included
};

}  // namespace

std::unique_ptr<Speaker> open_alsa_speaker(Clock& clock, const char* device_name) {
  auto pcm = AlsaPcm::open(device_name, lead_frames);
  if (!pcm) return nullptr;
  return std::make_unique<AlsaSpeaker>(clock, std::move(pcm));
}

}  // namespace speaker
