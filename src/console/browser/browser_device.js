// The page half of console::BrowserDevice for this instance of the program: the screen on
// the page's canvas (Module.kavrinCanvas), the keyboard on the window, the speaker.
Module.kavrinDevice = (function () {
  var device = { screen: null, keyboard: null, speaker: null };
  var onKeyDown = null, onResize = null;
  var keyAtMs = -1;

  function fitToParent() {
    var box = Module.kavrinCanvas.parentElement;
    device.screen.fit(box.clientWidth, box.clientHeight);
  }

  // Only keys the program receives lose their default action in the browser.
  function keyDown(e) {
    device.speaker.unlock();
    var chars = kavrinPcKeyboard.translate(e);
    if (!chars) return;
    e.preventDefault();
    keyAtMs = performance.now();
    device.keyboard.push(chars);
  }

  device.open = function () {
    var screen = kavrinTextScreen(Module.kavrinCanvas);
    device.screen = {
      show: function (frame, row, col, visible) {
        screen.show(frame, row, col, visible);
        if (Module.kavrinOnFrame) Module.kavrinOnFrame(keyAtMs);
        keyAtMs = -1;
      },
      text: screen.text, byteAt: screen.byteAt, attrAt: screen.attrAt, cursor: screen.cursor,
      fit: screen.fit, redraw: screen.redraw, stop: screen.stop,
    };
    device.keyboard = kavrinPcKeyboard.queue();
    device.speaker = kavrinPcSpeaker();
    onKeyDown = keyDown;
    onResize = fitToParent;
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', onResize);
    if (document.fonts && document.fonts.ready) document.fonts.ready.then(screen.redraw);
    fitToParent();
  };

  // Safe to call more than once: the program's end and the page both may.
  device.restore = function () {
    if (onKeyDown) window.removeEventListener('keydown', onKeyDown);
    if (onResize) window.removeEventListener('resize', onResize);
    onKeyDown = onResize = null;
    if (device.screen) device.screen.stop();
    if (device.speaker) device.speaker.close();
  };

  return device;
})();
