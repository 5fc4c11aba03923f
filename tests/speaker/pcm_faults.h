#pragma once

#include <alsa/asoundlib.h>

namespace speaker_test {

// What the sound device answers where a test wants a fault that no real device gives on
// demand. The test binary's own ALSA functions stand in front of libasound's (pcm_faults.cpp):
// they answer as set here and otherwise pass the call on. All off until a test sets them.
struct PcmFaults {
  int busy_writes = 0;       // this many writes next find the buffer full (EAGAIN)
  int underruns = 0;         // this many writes next find that the device ran dry (EPIPE)
  bool writes_fail = false;  // every write fails, as on a device that went away (EIO)
  // Room reported in the buffer, the stream running; -1: what the device reports.
  snd_pcm_sframes_t room = -1;
  snd_pcm_uframes_t buffer_size = 0;  // the buffer the device grants; 0: as asked for
  snd_pcm_uframes_t period_seen = 0;  // the period the device granted at the last open
};

// Reset for each test by the fixture that uses it.
PcmFaults& pcm_faults();

}  // namespace speaker_test
