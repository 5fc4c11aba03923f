#include "speaker/alsa_pcm.h"

#include <algorithm>
#include <array>
#include <cerrno>

#include "speaker/tone_synth.h"

namespace speaker {
namespace {

// Room for the lead before a run and for two 1024-frame cycles of a sound server on top: a
// larger buffer costs no latency, since tones are written as the clock reaches them.
constexpr unsigned buffer_micros = 100'000;
// A sound server picks its cycle from the period: short periods keep its cycles short.
constexpr unsigned period_micros = 10'000;
// A device that takes no samples for this long is given up.
constexpr int stall_millis = 1'000;

// Without a sound card libasound prints its complaints to standard error, over the game.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

bool set_hardware(snd_pcm_t* pcm, snd_pcm_uframes_t& buffer, snd_pcm_uframes_t& period) {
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
         snd_pcm_hw_params(pcm, hw) >= 0 && snd_pcm_hw_params_get_buffer_size(hw, &buffer) >= 0 &&
         snd_pcm_hw_params_get_period_size(hw, &period, nullptr) >= 0;
}

bool set_software(snd_pcm_t* pcm, snd_pcm_uframes_t start, snd_pcm_uframes_t period) {
  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  return snd_pcm_sw_params_current(pcm, sw) >= 0 &&
         snd_pcm_sw_params_set_start_threshold(pcm, sw, start) >= 0 &&
         snd_pcm_sw_params_set_avail_min(pcm, sw, period) >= 0 && snd_pcm_sw_params(pcm, sw) >= 0;
}

}  // namespace

std::unique_ptr<AlsaPcm> AlsaPcm::open(const char* device_name, snd_pcm_uframes_t start_frames) {
  snd_lib_error_set_handler(ignore_alsa_error);
  snd_pcm_t* raw = nullptr;
  if (snd_pcm_open(&raw, device_name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
    return nullptr;
  }
  snd_pcm_uframes_t buffer = 0, period = 0;
  std::unique_ptr<AlsaPcm> pcm(new AlsaPcm(raw, 0, 0));
  if (!set_hardware(raw, buffer, period) ||
      !set_software(raw, std::min(start_frames, buffer), period)) {
    return nullptr;
  }
  pcm->buffer_ = buffer;
  pcm->period_ = period;
  pcm->stop();  // setting the hardware up leaves the stream prepared
  return pcm;
}

AlsaPcm::~AlsaPcm() { snd_pcm_close(pcm_); }

// A stream that is prepared but was never started still counts as playing for PipeWire: it is
// started, empty, to be stopped.
void AlsaPcm::stop() {
  if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
  snd_pcm_drop(pcm_);
}

bool AlsaPcm::prepare() {
  snd_pcm_drop(pcm_);
  return snd_pcm_prepare(pcm_) >= 0;
}

snd_pcm_sframes_t AlsaPcm::queued() {
  if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) return 0;
  // The room the device reports, not its delay: through a sound server's plugin a stream that
  // has run dry can still report a delay of hundreds of frames.
  const snd_pcm_sframes_t room = snd_pcm_avail(pcm_);
  if (room < 0) return 0;
  return std::max<snd_pcm_sframes_t>(0, static_cast<snd_pcm_sframes_t>(buffer_) - room);
}

bool AlsaPcm::write(std::span<const std::int16_t> samples) {
  while (!samples.empty()) {
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, samples.data(), samples.size());
    if (written >= 0) {
      samples = samples.subspan(static_cast<std::size_t>(written));
    } else if (written == -EAGAIN ? !wait_for_room() : !recover(static_cast<int>(written))) {
      return false;
    }
  }
  return true;
}

bool AlsaPcm::write_silence(snd_pcm_uframes_t frames) {
  static constexpr std::array<std::int16_t, 960> silence{};
  while (frames > 0) {
    const auto count = std::min<std::size_t>(frames, silence.size());
    if (!write(std::span(silence).first(count))) return false;
    frames -= count;
  }
  return true;
}

bool AlsaPcm::wait_for_room() {
  const int ready = snd_pcm_wait(pcm_, stall_millis);
  return ready > 0 || (ready < 0 && recover(ready));
}

// After an underrun the stream is prepared again and starts anew once enough is queued, so
// the samples that follow reach the device with their margin restored.
bool AlsaPcm::recover(int error) { return snd_pcm_recover(pcm_, error, 1) >= 0; }

}  // namespace speaker
