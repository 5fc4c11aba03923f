// The loudspeaker's synthesis for the page's audio thread: the terminal's own ToneSynth, built
// into a WebAssembly module of its own that the browser speaker's AudioWorklet runs
// (src/browser/pc_speaker_worklet.js). Plain C calls, so the module needs no JavaScript runtime.
#include <cstdint>

#include "speaker/tone_synth.h"

namespace {

// One audio render quantum is 128 frames; a few of them at a time.
constexpr std::size_t piece = 1024;

struct WorkletSynth {
  explicit WorkletSynth(speaker::Cone cone) : synth(cone) {}
  speaker::ToneSynth synth;
  std::int16_t samples[piece] = {};
};

}  // namespace

#define KAVRIN_EXPORT(name) extern "C" __attribute__((export_name(#name)))

KAVRIN_EXPORT(kavrin_synth_new) WorkletSynth* kavrin_synth_new(int cone) {
  return new WorkletSynth(cone != 0 ? speaker::Cone::on : speaker::Cone::off);
}

// follows: 1 when the tone takes the wave over from the one before, 0 for a new run.
KAVRIN_EXPORT(kavrin_synth_start)
int kavrin_synth_start(WorkletSynth* w, int duration_cs, int frequency, int follows) {
  w->synth.start_tone(static_cast<std::uint16_t>(duration_cs), frequency,
                      follows != 0 ? speaker::Continuity::follows : speaker::Continuity::fresh);
  return static_cast<int>(w->synth.samples_left());
}

// The run's band-limited stop; returns its samples, 0 when nothing sounds.
KAVRIN_EXPORT(kavrin_synth_stop) int kavrin_synth_stop(WorkletSynth* w) {
  w->synth.stop();
  return static_cast<int>(w->synth.samples_left());
}

KAVRIN_EXPORT(kavrin_synth_left) int kavrin_synth_left(WorkletSynth* w) {
  return static_cast<int>(w->synth.samples_left());
}

// Up to `count` (at most the piece) of the next samples into samples(); returns how many.
KAVRIN_EXPORT(kavrin_synth_render) int kavrin_synth_render(WorkletSynth* w, int count) {
  const auto n = static_cast<std::size_t>(count < 0 ? 0 : count);
  return static_cast<int>(w->synth.render(std::span(w->samples, n < piece ? n : piece)));
}

KAVRIN_EXPORT(kavrin_synth_samples) std::int16_t* kavrin_synth_samples(WorkletSynth* w) {
  return w->samples;
}
