// Records an ALSA capture device as mono 16-bit samples at 48 kHz to standard output, each
// period as soon as it is there, until SIGINT or SIGTERM. The buffer holds a second, so a
// reader that falls behind for a while loses nothing.
//   monitor_recorder DEVICE
// With PipeWire's plugin, "pipewire:NODE=<sink>" records what that sink plays (its monitor).
#include <alsa/asoundlib.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace {

volatile sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }

bool set_up(snd_pcm_t* pcm) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  unsigned buffer_time = 1'000'000;
  snd_pcm_uframes_t period = 256;
  return snd_pcm_hw_params_any(pcm, hw) >= 0 &&
         snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
         snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) >= 0 &&
         snd_pcm_hw_params_set_channels(pcm, hw, 1) >= 0 &&
         snd_pcm_hw_params_set_rate(pcm, hw, 48'000, 0) >= 0 &&
         snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer_time, nullptr) >= 0 &&
         snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr) >= 0 &&
         snd_pcm_hw_params(pcm, hw) >= 0;
}

bool write_out(const std::int16_t* samples, std::size_t count) {
  const char* bytes = reinterpret_cast<const char*>(samples);
  std::size_t left = count * sizeof(std::int16_t);
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: monitor_recorder DEVICE\n");
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = request_stop;  // no SA_RESTART: a blocked read returns
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, argv[1], SND_PCM_STREAM_CAPTURE, 0) < 0 || !set_up(pcm) ||
      snd_pcm_start(pcm) < 0) {
    std::fprintf(stderr, "monitor_recorder: cannot record from %s\n", argv[1]);
    return 1;
  }
  std::array<std::int16_t, 256> samples{};
  while (!stop_requested) {
    const snd_pcm_sframes_t got = snd_pcm_readi(pcm, samples.data(), 256);
    if (got == -EINTR) continue;
    if (got < 0) {
      std::fprintf(stderr, "monitor_recorder: %s\n", snd_strerror(static_cast<int>(got)));
      if (snd_pcm_recover(pcm, static_cast<int>(got), 1) < 0) break;
      continue;
    }
    if (!write_out(samples.data(), static_cast<std::size_t>(got))) break;
  }
  snd_pcm_close(pcm);
  return 0;
}
