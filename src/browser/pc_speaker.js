// The PC loudspeaker in WebAudio: square waves at the pitch the PC timer makes of a
// frequency, each tone as long as asked (a tick, below 5 hundredths, only its own 3 ms), tones
// in a row without gaps.
//
// Browsers allow sound only after a user gesture, so the audio starts at the first key press;
// until then tones are silent. Either way play() resolves when the tone's time is over, so the
// program keeps the same pace with or without sound.
var kavrinPcSpeaker = function () {
  var TIMER_HZ = 1193182;
  var VOLUME = 0.12;
  var TICK_SECONDS = 0.003;      // a duration below 5 hundredths is only a tick
  var LEAD_SECONDS = 0.04;       // how far ahead of the clock tones are scheduled
  var CONTINUE_MS = 25;          // a tone asked for this soon after the last one ends follows it
  var LOG_LIMIT = 512;

  var audio = null;
  var lineEndMs = -Infinity;     // when the last tone ends, on the page's clock
  var lineEndAudio = 0;          // and on the audio clock
  var log = [];

  // The pitch the PC sounds for a frequency: the timer divides 1 193 182 Hz by its divisor
  // (which a frequency above 1 331 000 would make 0; the timer's least is 1).
  function pitch(frequency) { return TIMER_HZ / Math.max(1, Math.floor(1331000 / frequency)); }

  function unlock() {
    if (!audio) {
      var AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass) return;
      audio = new AudioContextClass({ latencyHint: 'interactive' });
    }
    if (audio.state === 'suspended') audio.resume();
  }

  function sound(startAudio, seconds, hz) {
    var osc = audio.createOscillator();
    var gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.value = hz;
    gain.gain.value = VOLUME;
    osc.connect(gain).connect(audio.destination);
    osc.start(startAudio);
    osc.stop(startAudio + seconds);
    osc.onended = function () { gain.disconnect(); };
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
    var running = audio !== null && audio.state === 'running';
    var startAudio = -1;
    if (running) {
      startAudio = follows && lineEndAudio >= audio.currentTime ? lineEndAudio
                                                                 : audio.currentTime + LEAD_SECONDS;
      if (seconds > 0) sound(startAudio, seconds, pitch(frequency));
      lineEndAudio = startAudio + seconds;
    }
    lineEndMs = startMs + seconds * 1000;
    log.push({ duration: durationCs, frequency: frequency, pitch: pitch(frequency),
               start: startAudio, seconds: seconds, heard: running && seconds > 0 });
    if (log.length > LOG_LIMIT) log.shift();
  }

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
    close: function () { if (audio) audio.close(); audio = null; },
  };
};
