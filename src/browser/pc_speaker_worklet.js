// The PC loudspeaker on the page's audio thread: an AudioWorklet processor that runs the
// terminal's own synthesis (speaker_synth.wasm, passed in by pc_speaker.js) on the tones the
// page posts, so the browser plays the same samples as the terminal.
//
// A message is { duration, frequency, follows, at }: a tone that follows the one before takes
// its wave over the moment that one ends; any other starts a new run at frame `at`. When the
// tones run out the run ends with the synthesis's band-limited stop, cut short only by a new
// run that is due.
class KavrinPcSpeaker extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { wasm, cone, tones } = options.processorOptions;
    const stub = () => 0;
    const module = new WebAssembly.Module(wasm);
    const imports = {};
    for (const { module: from, name } of WebAssembly.Module.imports(module)) {
      imports[from] = imports[from] || {};
      imports[from][name] = stub;
    }
    this.api = new WebAssembly.Instance(module, imports).exports;
    if (this.api._initialize) this.api._initialize();  // the module's static constructors
    this.synth = this.api.kavrin_synth_new(cone ? 1 : 0);
    this.tones = (tones || []).slice();
    this.sounding = false;  // the run has a tone under way or just ended, not yet stopped
    this.port.onmessage = (event) => this.tones.push(event.data);
  }

  // What to play at `frame` once the last tone or stop has all been played: the next tone
  // that follows, else the run's stop, else the next run when it is due.
  next(frame) {
    const tone = this.tones[0];
    if (tone && tone.follows && this.sounding) {
      this.tones.shift();
      this.api.kavrin_synth_start(this.synth, tone.duration, tone.frequency, 1);
      return true;
    }
    if (this.sounding) {
      this.sounding = false;
      return this.api.kavrin_synth_stop(this.synth) > 0;
    }
    if (tone && (tone.follows || tone.at <= frame)) {
      this.tones.shift();
      this.api.kavrin_synth_start(this.synth, tone.duration, tone.frequency, 0);
      this.sounding = true;
      return true;
    }
    return false;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length) {
      const due = this.tones[0];
      // A new run that is due cuts short the stop of the last one.
      if (!this.sounding && due && !due.follows && due.at <= currentFrame + i) {
        this.api.kavrin_synth_start(this.synth, 0, 0, 0);
      }
      if (this.api.kavrin_synth_left(this.synth) === 0 && !this.next(currentFrame + i)) {
        const next = due && !due.follows ? due.at - currentFrame : out.length;
        const until = Math.min(out.length, next);
        out.fill(0, i, Math.max(i + 1, until));
        i = Math.max(i + 1, until);
        continue;
      }
      const count = this.api.kavrin_synth_render(this.synth, out.length - i);
      const at = this.api.kavrin_synth_samples(this.synth);
      const samples = new Int16Array(this.api.memory.buffer, at, count);
      for (let k = 0; k < count; k += 1) out[i + k] = samples[k] / 32768;
      i += count;
    }
    return true;
  }
}

registerProcessor('kavrin-pc-speaker', KavrinPcSpeaker);
