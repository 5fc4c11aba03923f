// The page half of console::BrowserDevice for this instance of the program: the screen on
// the page's canvas (Module.kavrinCanvas), the keyboard on the window, presses and taps on the
// canvas, the speaker.
//
// The canvas is placed by the device alone, centred in its parent, its place and size whole
// device pixels that are also whole layout units of the browser, so nothing else on the page
// can move it or make the browser resample it.
Module.kavrinDevice = (function () {
  var device = { screen: null, keyboard: null, speaker: null };
  var textScreen = null;
  var onKeyDown = null, onResize = null, ratioQuery = null;
  var keyAtMs = -1;
  var pointer = null;

  // The smallest step in device pixels that is also a whole number of the browser's layout
  // units (1/64 CSS pixel), so that a canvas placed and sized on it is not shifted or
  // resampled by a fraction. The ratio comes as a float (1.100000023841858 for 1.1).
  function layoutStep(ratio) {
    for (var step = 1; step <= 64; ++step) {
      var units = (step / ratio) * 64;
      if (Math.abs(units - Math.round(units)) < 1e-3) return step;
    }
    return 1;
  }

  function place() {
    var canvas = Module.kavrinCanvas, box = canvas.parentElement;
    var ratio = window.devicePixelRatio || 1, step = layoutStep(ratio);
    var roomW = Math.floor(box.clientWidth * ratio), roomH = Math.floor(box.clientHeight * ratio);
    var size = textScreen.fit(roomW, roomH, step);
    var centred = function (room, length) {
      return Math.max(0, Math.floor((room - length) / 2 / step) * step);
    };
    canvas.style.position = 'absolute';
    canvas.style.imageRendering = 'pixelated';
    var left = centred(roomW, size.width) / ratio, top = centred(roomH, size.height) / ratio;
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
    canvas.style.width = size.width / ratio + 'px';
    canvas.style.height = size.height / ratio + 'px';
    textScreen.placed(left, top, ratio);
    watchRatio(ratio);
  }

  // The cursor's mark, beside the canvas in its parent (one for the page, kept across runs),
  // blinking as the PC's cursor does, lit and dark for 8 frames of 70 Hz each.
  function cursorMark(canvas) {
    var mark = canvas.parentElement.querySelector('.kavrin-cursor');
    if (!mark) {
      var style = document.createElement('style');
      style.textContent =
        '@keyframes kavrin-cursor-blink { from { opacity: 1; } 50% { opacity: 0; } }';
      document.head.appendChild(style);
      mark = document.createElement('div');
      mark.className = 'kavrin-cursor';
      mark.setAttribute('aria-hidden', 'true');
      mark.style.position = 'absolute';
      mark.style.pointerEvents = 'none';
      mark.style.animation = 'kavrin-cursor-blink ' + 16000 / 70 + 'ms step-end infinite';
      canvas.after(mark);
    }
    mark.style.visibility = 'hidden';
    return mark;
  }

  // A window moved to a screen of another pixel ratio is not always resized.
  function watchRatio(ratio) {
    if (ratioQuery) ratioQuery.removeEventListener('change', onResize);
    ratioQuery = window.matchMedia ? window.matchMedia('(resolution: ' + ratio + 'dppx)') : null;
    if (ratioQuery) ratioQuery.addEventListener('change', onResize);
  }

  // A link or a button of the page that has the focus (Tab takes it there) answers Enter and
  // Space itself.
  function forPageControl(e) {
    var target = e.target;
    return (e.key === 'Enter' || e.key === ' ') && target && target.closest &&
           Boolean(target.closest('a[href], button'));
  }

  // Only keys the program receives lose their default action in the browser.
  function keyDown(e) {
    device.speaker.unlock();
    if (forPageControl(e)) return;
    var chars = kavrinPcKeyboard.translate(e);
    if (!chars) return;
    e.preventDefault();
    keyAtMs = performance.now();
    device.keyboard.push(chars);
  }

  // A press goes in among the keys, whole: no key is a value this large.
  function pointerPress(code) {
    keyAtMs = performance.now();
    device.keyboard.push([code]);
  }

  device.open = function () {
    var canvas = Module.kavrinCanvas;
    var screen = textScreen = kavrinTextScreen(canvas, cursorMark(canvas));
    device.screen = {
      show: function (frame, row, col, visible) {
        screen.show(frame, row, col, visible);
        if (Module.kavrinOnFrame) Module.kavrinOnFrame(keyAtMs);
        keyAtMs = -1;
      },
      text: screen.text, byteAt: screen.byteAt, attrAt: screen.attrAt, cursor: screen.cursor,
      scale: screen.scale, size: screen.size, fit: place, stop: screen.stop,
    };
    device.keyboard = kavrinPcKeyboard.queue();
    device.speaker = kavrinPcSpeaker();
    onKeyDown = keyDown;
    onResize = place;
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', onResize);
    pointer = kavrinPointerInput(canvas, screen.cellAt, pointerPress, device.speaker.unlock);
    place();
  };

  // Safe to call more than once: the program's end and the page both may.
  device.restore = function () {
    if (onKeyDown) window.removeEventListener('keydown', onKeyDown);
    if (onResize) window.removeEventListener('resize', onResize);
    if (ratioQuery) ratioQuery.removeEventListener('change', onResize);
    onKeyDown = onResize = ratioQuery = null;
    if (pointer) pointer.stop();
    pointer = null;
    if (device.screen) device.screen.stop();
    if (device.speaker) device.speaker.close();
  };

  return device;
})();
