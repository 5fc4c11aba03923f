// The PC loudspeaker in WebAudio: the terminal's own synthesis, compiled to WebAssembly
// (speaker_synth.wasm) and run by an AudioWorklet (pc_speaker_worklet.js) on the page's audio
// thread, so the browser plays the terminal's samples at the terminal's level. Each tone is as
// long as asked (a tick, below 5 hundredths, only its own 3 ms); tones in a row follow on
// without gaps, and a run ends with the synthesis's band-limited stop.
//
// Browsers allow sound only after a user gesture, so the audio starts at the first key press;
// until then, and where the page cannot run the synthesis at 48 kHz, tones are silent. Either
// way play() resolves when the tone's time is over, so the program keeps the same pace with or
// without sound.
var kavrinPcSpeaker = function () {
  var TIMER_HZ = 1193182;
  var RATE = 48000;              // the synthesis's own rate
  var TICK_SECONDS = 0.003;      // a duration below 5 hundredths is only a tick
  var LEAD_SECONDS = 0.04;       // how far ahead of the clock tones are scheduled
  var CONTINUE_MS = 25;          // a tone asked for this soon after the last one ends follows it
  var STOP_SECONDS = 0.009;      // the band-limited stop after a run, the cone's settling in it
  var REST_MS = 1000;            // quiet this long after a sound, the audio thread is let sleep
  var LOG_LIMIT = 512;

  var audio = null;
  var node = null;               // the worklet, once its module and the synthesis are loaded
  var waiting = [];              // the tones asked for while they load
  var failed = false;            // they did not load: the tones are silent
  var wasm = null;               // the synthesis, fetched ahead of the first key
  var resting = false;           // suspended here after a sound, not waiting for a gesture
  var restTimer = null;
  var lineEndMs = -Infinity;     // when the last tone ends, on the page's clock
  var lineEndAudio = 0;          // and on the audio clock
  var log = [];

  // The pitch the PC sounds for a frequency: the timer divides 1 193 182 Hz by its divisor
  // (which a frequency above 1 331 000 would make 0; the timer's least is 1).
  function pitch(frequency) { return TIMER_HZ / Math.max(1, Math.floor(1331000 / frequency)); }

  // The worklet's module and the synthesis sit beside the page; the tones asked for while they
  // load are handed over with them, and play as soon as they can.
  function fetchSynthesis() {
    if (wasm === null && window.fetch) {
      wasm = fetch('speaker_synth.wasm').then(function (r) {
        if (!r.ok) throw new Error('speaker_synth.wasm: ' + r.status);
        return r.arrayBuffer();
      });
      wasm.catch(function () {});
    }
    return wasm;
  }

  function load(context) {
    return Promise.all([context.audioWorklet.addModule('pc_speaker_worklet.js'), fetchSynthesis()])
      .then(function (loaded) {
        var worklet = new AudioWorkletNode(context, 'kavrin-pc-speaker', {
          numberOfInputs: 0, outputChannelCount: [1],
          processorOptions: { wasm: loaded[1], cone: true, tones: waiting.splice(0) },
        });
        worklet.connect(context.destination);
        return worklet;
      });
  }

  function unlock() {
    if (!audio) {
      var AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass || !window.AudioWorkletNode) return;
      try {
        audio = new AudioContextClass({ latencyHint: 'interactive', sampleRate: RATE });
      } catch (e) {
        return;
      }
      var context = audio;
      if (audio.sampleRate !== RATE) {
        failed = true;
        return;
      }
      load(context).then(function (worklet) {
        if (audio !== context) return;
        node = worklet;
        if (restTimer === null) restTimer = setTimeout(rest, REST_MS);
      }, function () {
        failed = true;
      });
    }
    if (audio.state === 'suspended' && !resting) audio.resume();
  }

  // A context left running wakes the audio thread every 128 frames, sound or not.
  function rest() {
    restTimer = null;
    if (!audio || audio.state !== 'running') return;
    resting = true;
    audio.suspend();
  }

  // The context's clock stands still while it rests, so tones scheduled on it keep their lead.
  function wake(untilMs) {
    if (resting) audio.resume();
    resting = false;
    if (restTimer !== null) clearTimeout(restTimer);
    restTimer = setTimeout(rest, untilMs + REST_MS);
  }

  // How long a tone takes: a tick takes only its own few milliseconds, so that clicks do not
  // cost the player time; a duration of 0 sounds nothing and takes none.
  function lengthOf(durationCs) {
    if (durationCs === 0) return 0;
    return durationCs < 5 ? TICK_SECONDS : durationCs / 100;
  }

  // Schedules the tone and returns when it starts on both clocks.
  function schedule(durationCs, frequency, nowMs) {
    var seconds = lengthOf(durationCs);
    var follows = nowMs - lineEndMs <= CONTINUE_MS;
    var startMs = follows ? lineEndMs : nowMs;
    var running = audio !== null && !failed && (audio.state === 'running' || resting);
    var startAudio = -1;
    if (running) {
      wake((LEAD_SECONDS + seconds + STOP_SECONDS) * 1000);
      var joins = follows && lineEndAudio >= audio.currentTime;
      startAudio = joins ? lineEndAudio : audio.currentTime + LEAD_SECONDS;
      if (seconds > 0) {
        var tone = { duration: durationCs, frequency: frequency, follows: joins,
                     at: Math.round(startAudio * RATE) };
        if (node) node.port.postMessage(tone);
        else waiting.push(tone);
      }
      lineEndAudio = startAudio + seconds;
    }
    lineEndMs = startMs + seconds * 1000;
    log.push({ duration: durationCs, frequency: frequency, pitch: pitch(frequency),
               start: startAudio, seconds: seconds, heard: running && seconds > 0 });
    if (log.length > LOG_LIMIT) log.shift();
  }

  fetchSynthesis();

  return {
    pitch: pitch,
    unlock: unlock,
    // The tones played lately, for the page's hooks: audio start time (-1 when not heard) and
    // the seconds each took.
    log: function () { return log.slice(); },
    play: function (durationCs, frequency) {
      schedule(durationCs, frequency, performance.now());
      var endMs = lineEndMs;
      return new Promise(function (resolve) {
        setTimeout(resolve, Math.max(0, endMs - performance.now()));
      });
    },
    close: function () {
      if (restTimer !== null) clearTimeout(restTimer);
      if (audio) audio.close();
      audio = null;
      node = null;
      resting = false;
      waiting = [];
    },
  };
};
