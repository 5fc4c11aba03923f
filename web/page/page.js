// Starts the program in the page, tells the user when it has ended, and offers to start it
// again. window.kavrin lets tests and curious users read the screen.
(function () {
  'use strict';

  var canvas = document.getElementById('screen');
  var textCopy = null;  // the copy of the screen for screen readers
  var message = document.getElementById('message');
  var report = document.getElementById('report');
  var actions = document.getElementById('actions');
  var again = document.getElementById('again');
  var forget = document.getElementById('forget');

  var instance = null;   // the running program's module
  var ended = false;
  var errors = [];
  var unsaved = false;   // settings changed since the run began, kept only by a quit
  var storageNote = '';  // why this browser will not keep the settings, said from the start
  var soundHint = '';
  var hintListeners = [];

  var kavrin = {
    state: 'loading',      // loading, running, ended, stopped
    report: '',            // what the program said on its error output
    frames: 0,
    // Called with {atMs, keyAtMs} after every frame drawn; a script that runs before the page
    // may leave its own in window.kavrinFrameWatchers.
    frameWatchers: window.kavrinFrameWatchers || [],
    screenText: function (row, col, length) { return device() ? device().screen.text(row, col, length) : ''; },
    cellByte: function (row, col) { return device() ? device().screen.byteAt(row, col) : -1; },
    cellAttr: function (row, col) { return device() ? device().screen.attrAt(row, col) : -1; },
    cursor: function () { return device() ? device().screen.cursor() : null; },
    scale: function () { return device() ? device().screen.scale() : null; },
    tones: function () { return device() ? device().speaker.log() : []; },
    pitch: function (frequency) { return device() ? device().speaker.pitch(frequency) : 0; },
    restart: function (options) { start(options || {}); },
    // PC key characters into the program, as if typed.
    keys: function (codes) {
      if (!device()) return;
      device().speaker.unlock();
      device().keyboard.push(codes);
    },
  };
  window.kavrin = kavrin;
  textCopy = kavrinScreenText(document.getElementById('screen-text'), kavrin);

  // The device's page half, once the program has opened it.
  function device() { return instance && instance.kavrinDevice && instance.kavrinDevice.screen ? instance.kavrinDevice : null; }

  function say(text) { message.textContent = text; }

  function sayRunning() { say([storageNote, soundHint].filter(Boolean).join(' ')); }

  // Browsers allow sound only after a key or a tap; the hint goes with the first of either.
  function dropSoundHint() {
    hintListeners.forEach(function (l) { window.removeEventListener(l[0], l[1], true); });
    hintListeners = [];
    if (soundHint && !ended) {
      soundHint = '';
      sayRunning();
    }
  }
  function offerSoundHint() {
    dropSoundHint();
    soundHint = 'Sound starts with the first key or tap.';
    sayRunning();
    hintListeners = [['keydown', dropSoundHint], ['pointerdown', dropSoundHint]];
    hintListeners.forEach(function (l) { window.addEventListener(l[0], l[1], true); });
  }

  // A reload or a closed tab would lose settings that only a quit stores.
  window.addEventListener('beforeunload', function (e) {
    if (!unsaved || ended) return;
    e.preventDefault();
    e.returnValue = '';
  });

  function showEnd(text, withReport, offerForget) {
    say(text);
    report.textContent = kavrin.report;
    report.hidden = !withReport || !kavrin.report;
    forget.hidden = !offerForget;
    actions.hidden = false;
    again.focus();
  }

  // status: the program's exit status; text: its report; storageError: why the settings
  // were not stored (empty when they were).
  function finish(status, text, storageError) {
    if (ended) return;
    ended = true;
    dropSoundHint();
    if (device()) device().restore();
    kavrin.report = (text || errors.join('\n')).replace(/\n$/, '');
    if (status !== 0) {
      kavrin.state = 'stopped';
      var stored = /^tiles\.sys:\d+:\d+: error:/m.test(kavrin.report);
      showEnd('The program has stopped.', true, stored);
    } else if (storageError) {
      kavrin.state = 'ended';
      kavrin.report = 'tiles.sys: error: the browser did not store it: ' + storageError;
      showEnd('The program has ended, but its settings were not kept.', true, false);
    } else {
      kavrin.state = 'ended';
      showEnd('The program has ended.', false, false);
    }
  }

  // The module compiled by the page's head, made an instance of for this run.
  function instantiateEarlyCode(imports, receive) {
    window.kavrinCode.then(function (code) {
      return WebAssembly.instantiate(code, imports).then(function (running) { receive(running, code); });
    }).catch(function (error) {
      errors.push('kavrin: the program did not load: ' + error);
      finish(1, '', '');
    });
    return {};
  }

  function start(options) {
    if (instance && !ended) return;
    if (device()) device().restore();
    instance = null;
    ended = false;
    errors = [];
    unsaved = false;
    storageNote = '';
    kavrin.state = 'loading';
    kavrin.report = '';
    kavrin.frames = 0;
    report.hidden = true;
    actions.hidden = true;
    say('Loading…');
    instance = {
      kavrinCanvas: canvas,
      kavrinForget: Boolean(options.forgetSettings),
      // The shipped tune, fetched while the program loads rather than after.
      kavrinPrefetched: { 'data/tiletune.dmz': fetch('data/tiletune.dmz') },
      kavrinOnFrame: function (keyAtMs) {
        kavrin.frames += 1;
        textCopy.update();
        var info = { atMs: performance.now(), keyAtMs: keyAtMs };
        kavrin.frameWatchers.forEach(function (watch) { watch(info); });
      },
      kavrinEnded: finish,
      kavrinSettingsChanged: function (changed) { unsaved = changed; },
      kavrinStorageUnavailable: function (reason) {
        storageNote = 'This browser will not keep the settings: ' + reason.replace(/\.$/, '') + '.';
        if (!ended && kavrin.state === 'running') sayRunning();
      },
      instantiateWasm: window.kavrinCode ? instantiateEarlyCode : undefined,
      onRuntimeInitialized: function () {
        kavrin.state = 'running';
        offerSoundHint();
      },
      onExit: function (status) { finish(status, '', ''); },
      onAbort: function (what) {
        errors.push('kavrin: the program failed: ' + what);
        finish(1, '', '');
      },
      print: function (line) { console.log(line); },
      printErr: function (line) { errors.push(line); console.warn(line); },
    };
    // The module is this very object, so the device is reachable while main() runs.
    createKavrin(instance);
  }

  // F11 is the browser's; the button does the same for a screen without one.
  var fullscreen = document.getElementById('fullscreen');
  if (document.fullscreenEnabled) {
    fullscreen.hidden = false;
    fullscreen.addEventListener('click', function () {
      fullscreen.blur();  // so that the next Enter is the program's, not the button's again
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen().catch(function () {});
    });
    document.addEventListener('fullscreenchange', function () {
      fullscreen.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    });
  }

  again.addEventListener('click', function () { start({}); });
  forget.addEventListener('click', function () { start({ forgetSettings: true }); });
  kavrin.keyStrip = kavrinKeyStrip(document.getElementById('key-strip'),
                                   document.getElementById('status'), kavrin.keys);
  start({});
})();
