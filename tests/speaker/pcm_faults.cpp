/*
 * Defines libasound functions again under their own names with C linkage, so the dynamic linker
 * finds these first. Each consults one shared fault record at every call, so a test can change the
 * answers while a stream is open.
 */
#include "speaker/pcm_faults.h"

#include <dlfcn.h>

#include <cerrno>

namespace speaker_test {

PcmFaults& pcm_faults() {
  static PcmFaults faults;
  return faults;
}

namespace {

// The unnamed pointer only lets F be deduced. RTLD_NEXT skips this definition; a plain lookup
// could find it again and recurse.
template <typename F>
F* real(F*, const char* name) {
  return reinterpret_cast<F*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace
}  // namespace speaker_test

using speaker_test::pcm_faults;
using speaker_test::real;

extern "C" {

snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t size) {
  static const auto pass_on = real(&snd_pcm_writei, "snd_pcm_writei");
  // Busy writes are used up before underruns: with 2 and 1 set, the writes return EAGAIN, EAGAIN,
  // EPIPE.
  if (pcm_faults().busy_writes > 0) {
    --pcm_faults().busy_writes;
    return -EAGAIN;
  }
  if (pcm_faults().underruns > 0) {
    --pcm_faults().underruns;
    return -EPIPE;
  }
  if (pcm_faults().writes_fail) return -EIO;
  return pass_on(pcm, buffer, size);
}

snd_pcm_sframes_t snd_pcm_avail(snd_pcm_t* pcm) {
  static const auto pass_on = real(&snd_pcm_avail, "snd_pcm_avail");
  // Zero is an answer too, a full buffer; only a negative room asks the device.
  return pcm_faults().room >= 0 ? pcm_faults().room : pass_on(pcm);
}

// The file plugin's device takes samples at once and never starts; a device that still holds
// them is running.
snd_pcm_state_t snd_pcm_state(snd_pcm_t* pcm) {
  static const auto pass_on = real(&snd_pcm_state, "snd_pcm_state");
  const snd_pcm_state_t state = pass_on(pcm);
  const bool holding = pcm_faults().room >= 0;
  return holding && state == SND_PCM_STATE_PREPARED ? SND_PCM_STATE_RUNNING : state;
}

int snd_pcm_hw_params_set_buffer_time_near(snd_pcm_t* pcm, snd_pcm_hw_params_t* params,
                                           unsigned int* time, int* dir) {
  static const auto pass_on =
      real(&snd_pcm_hw_params_set_buffer_time_near, "snd_pcm_hw_params_set_buffer_time_near");
  // A copy, because the call below writes the granted size back and the setting must survive for
  // the next open.
  snd_pcm_uframes_t frames = pcm_faults().buffer_size;
  if (frames == 0) return pass_on(pcm, params, time, dir);
  return snd_pcm_hw_params_set_buffer_size_near(pcm, params, &frames);
}

int snd_pcm_hw_params_get_period_size(const snd_pcm_hw_params_t* params, snd_pcm_uframes_t* frames,
                                      int* dir) {
  static const auto pass_on =
      real(&snd_pcm_hw_params_get_period_size, "snd_pcm_hw_params_get_period_size");
  const int result = pass_on(params, frames, dir);
  // A failed query leaves the last period seen.
  if (result >= 0) pcm_faults().period_seen = *frames;
  return result;
}

}  // extern "C"
