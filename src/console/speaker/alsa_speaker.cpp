#include "console/speaker/alsa_speaker.h"

#include <alsa/asoundlib.h>

#include <array>
#include <cerrno>
#include <span>

#include "console/speaker/pc_timer.h"
#include "console/speaker/tone_pacer.h"
#include "console/speaker/tone_synth.h"

namespace console {
namespace {

constexpr unsigned buffer_micros = 40'000;
constexpr unsigned period_micros = 10'000;
// Silence put before a tone that starts from rest: the device then stays this far behind the
// clock, so the next tone's samples arrive before the last ones have played out.
constexpr snd_pcm_sframes_t lead_frames = sample_rate / 50;
// A device that takes no samples for this long is given up.
constexpr int stall_millis = 1'000;

// Without a sound card libasound prints its complaints to standard error, over the game.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

bool set_hardware(snd_pcm_t* pcm, snd_pcm_uframes_t& period) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  unsigned buffer_time = buffer_micros;
  unsigned period_time = period_micros;
  return snd_pcm_hw_params_any(pcm, hw) >= 0 &&
         snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0 &&
         snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
         snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) >= 0 &&
         snd_pcm_hw_params_set_channels(pcm, hw, 1) >= 0 &&
         snd_pcm_hw_params_set_rate(pcm, hw, sample_rate, 0) >= 0 &&
         snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer_time, nullptr) >= 0 &&
         snd_pcm_hw_params_set_period_time_near(pcm, hw, &period_time, nullptr) >= 0 &&
         snd_pcm_hw_params(pcm, hw) >= 0 &&
         snd_pcm_hw_params_get_period_size(hw, &period, nullptr) >= 0;
}

// The stream starts as soon as one period is written, so a lone tick is heard at once.
bool set_software(snd_pcm_t* pcm, snd_pcm_uframes_t period) {
  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  return snd_pcm_sw_params_current(pcm, sw) >= 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm, sw, period) >= 0 &&
         snd_pcm_sw_params_set_avail_min(pcm, sw, period) >= 0 &&
         snd_pcm_sw_params(pcm, sw) >= 0;
}

class AlsaSpeaker final : public Speaker {
 public:
  AlsaSpeaker(Clock& clock, Pcm pcm) : pacer_(clock), pcm_(std::move(pcm)) {}
  ~AlsaSpeaker() override { let_queue_play_out(); }

  void play_tone(std::uint16_t duration_cs, int frequency) override {
    if (!sounds_at_all(frequency)) return;
    const TonePacer::Start start = pacer_.start_tone();
    if (!broken_) write_tone(duration_cs, frequency, start.continuity);
    pacer_.finish_tone(start.at, duration_cs);
  }

 private:
  void write_tone(std::uint16_t duration_cs, int frequency, Continuity continuity) {
    if (continuity == Continuity::fresh) begin_from_rest();
    synth_.start_tone(duration_cs, frequency, continuity);
    while (!broken_) {
      const std::size_t count = synth_.render(chunk_);
      if (count == 0) break;
      write_all(std::span(chunk_).first(count));
    }
  }

  // Between runs of tones the stream may have run dry or still hold the end of the last one.
  void begin_from_rest() {
    const snd_pcm_state_t state = snd_pcm_state(pcm_.get());
    snd_pcm_sframes_t queued = 0;
    if (state == SND_PCM_STATE_RUNNING) {
      if (snd_pcm_delay(pcm_.get(), &queued) < 0) queued = 0;
    } else if (state == SND_PCM_STATE_SUSPENDED) {
      recover(-ESTRPIPE);
    } else if (state != SND_PCM_STATE_PREPARED && snd_pcm_prepare(pcm_.get()) < 0) {
      broken_ = true;  // after an underrun or a drain the stream must be prepared again
    }
    chunk_.fill(0);
    for (snd_pcm_sframes_t lead = lead_frames - queued; lead > 0 && !broken_;) {
      const auto count =
          static_cast<std::size_t>(std::min<snd_pcm_sframes_t>(lead, std::ssize(chunk_)));
      write_all(std::span(chunk_).first(count));
      lead -= static_cast<snd_pcm_sframes_t>(count);
    }
  }

  void write_all(std::span<const std::int16_t> samples) {
    while (!samples.empty() && !broken_) {
      const snd_pcm_sframes_t written = snd_pcm_writei(pcm_.get(), samples.data(), samples.size());
      if (written >= 0) {
        samples = samples.subspan(static_cast<std::size_t>(written));
      } else if (written == -EAGAIN) {
        wait_for_room();
      } else {
        recover(static_cast<int>(written));
      }
    }
  }

  void wait_for_room() {
    const int ready = snd_pcm_wait(pcm_.get(), stall_millis);
    if (ready == 0) broken_ = true;
    if (ready < 0) recover(ready);
  }

  // Underruns and suspends are recovered; anything else silences the speaker for good.
  void recover(int error) {
    if (error < 0 && snd_pcm_recover(pcm_.get(), error, 1) < 0) broken_ = true;
  }

  // What is still queued plays to its end before the device closes.
  void let_queue_play_out() {
    snd_pcm_sframes_t queued = 0;
    if (broken_ || snd_pcm_state(pcm_.get()) != SND_PCM_STATE_RUNNING) return;
    if (snd_pcm_delay(pcm_.get(), &queued) < 0 || queued <= 0) return;
    Clock& clock = pacer_.clock();
    const auto rest = std::chrono::microseconds(
        std::min<snd_pcm_sframes_t>(queued, sample_rate / 10) * 1'000'000 / sample_rate);
    clock.sleep_until(clock.now() + rest);
  }

  TonePacer pacer_;
  Pcm pcm_;
  ToneSynth synth_;
  std::array<std::int16_t, 960> chunk_{};
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<Speaker> open_alsa_speaker(Clock& clock, const char* device_name) {
  snd_lib_error_set_handler(ignore_alsa_error);
  snd_pcm_t* raw = nullptr;
  // Non-blocking, so that a device held by another program cannot hang the start.
  if (snd_pcm_open(&raw, device_name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return nullptr;
  }
  Pcm pcm(raw);
  snd_pcm_uframes_t period = 0;
  if (!set_hardware(pcm.get(), period) || !set_software(pcm.get(), period) ||
      snd_pcm_prepare(pcm.get()) < 0) {
    return nullptr;
  }
  return std::make_unique<AlsaSpeaker>(clock, std::move(pcm));
}

}  // namespace console
