#pragma once

#include <alsa/asoundlib.h>

#include <cstdint>
#include <memory>
#include <span>

namespace speaker {

// An ALSA playback stream for the loudspeaker: mono 16-bit at sample_rate, written without
// blocking on the device, so a device held by another program cannot hang the game.
class AlsaPcm {
 public:
  // Null when the device does not open in that format. The stream starts by itself once
  // `start_frames` are queued (or the buffer is full, on a device with a smaller one) and is
  // left at rest.
  static std::unique_ptr<AlsaPcm> open(const char* device_name, snd_pcm_uframes_t start_frames);

  ~AlsaPcm();
  AlsaPcm(const AlsaPcm&) = delete;
  AlsaPcm& operator=(const AlsaPcm&) = delete;

  snd_pcm_uframes_t buffer_frames() const { return buffer_; }
  snd_pcm_uframes_t period_frames() const { return period_; }

  // Stops at once, dropping what is queued: the stream is at rest, and a sound server's graph
  // may sleep.
  void stop();
  // Ready for a new run from an empty buffer; false when the device failed.
  bool prepare();
  // Frames written and not yet taken by the device; 0 when the stream is not running (it ran
  // dry, underran or was stopped), whatever the device still reports as its delay.
  snd_pcm_sframes_t queued();

  // Writes all the samples, waiting for room; recovers from underruns and suspends. False when
  // the device failed or took nothing for a second.
  bool write(std::span<const std::int16_t> samples);
  bool write_silence(snd_pcm_uframes_t frames);

 private:
  AlsaPcm(snd_pcm_t* pcm, snd_pcm_uframes_t buffer, snd_pcm_uframes_t period)
      : pcm_(pcm), buffer_(buffer), period_(period) {}
  bool wait_for_room();
  bool recover(int error);

  snd_pcm_t* pcm_;
  snd_pcm_uframes_t buffer_;
  snd_pcm_uframes_t period_;
};

}  // namespace speaker
