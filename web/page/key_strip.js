// The keys a finger on the screen cannot give: Esc, Enter, Backspace and the four arrows,
// and a button that brings up the system keyboard for typing (the sound setup takes digits).
// Shown on a touch device until a key of a real keyboard is pressed.
//
// It has a row of its own between the screen and the status bar, and neither covers it nor
// is covered: while it shows, the screen's area ends above it ("key-strip-shown") and it
// stands on the status bar as high as that has grown (--status-room), and the screen is
// fitted again to what is left.
var kavrinKeyStrip = function (strip, statusBar, sendKeys) {
  'use strict';

  var typing = strip.querySelector('#key-strip-typing');
  var keyboardButton = strip.querySelector('#key-strip-keyboard');
  var hardwareKeySeen = false;
  var root = document.documentElement;

  function refit() {
    root.style.setProperty('--status-room', statusBar.offsetHeight + 'px');
    window.dispatchEvent(new Event('resize'));  // the screen fits itself to its room on resize
  }

  function show(visible) {
    if (strip.hidden === !visible) return;
    strip.hidden = !visible;
    root.classList.toggle('key-strip-shown', visible);
    refit();
  }

  // A status bar that grows (a message on two lines, the buttons at the end) lifts the strip.
  if (window.ResizeObserver) {
    new ResizeObserver(function () { if (!strip.hidden) refit(); }).observe(statusBar);
  }

  function touchDevice() {
    return navigator.maxTouchPoints > 0 ||
           Boolean(window.matchMedia && window.matchMedia('(any-pointer: coarse)').matches);
  }

  // Printable ASCII is the same in code page 437; nothing else typed here goes in.
  function typed(text) {
    var codes = [];
    for (var i = 0; i < text.length; ++i) {
      var c = text.charCodeAt(i);
      if (c >= 0x20 && c < 0x7f) codes.push(c);
    }
    if (codes.length) sendKeys(codes);
  }

  // A press on a button keeps the focus where it is, so the system keyboard stays up.
  function keepFocus(e) { e.preventDefault(); }

  // A line ends with Enter or Esc: the field lets go of the focus, and so the system keyboard
  // goes down.
  function lineEnds(codes) {
    var ends = codes.length === 1 && (codes[0] === 13 || codes[0] === 27);
    if (ends && document.activeElement === typing) typing.blur();
  }
  function send(codes) {
    sendKeys(codes);
    lineEnds(codes);
  }

  // data-key: the PC key characters of the key, "0 72" for an extended one.
  Array.prototype.forEach.call(strip.querySelectorAll('button[data-key]'), function (button) {
    var codes = button.dataset.key.split(' ').map(Number);
    button.addEventListener('pointerdown', keepFocus);
    button.addEventListener('click', function () { send(codes); });
  });
  keyboardButton.addEventListener('pointerdown', keepFocus);
  keyboardButton.addEventListener('click', function () { typing.focus(); });

  // A system keyboard's keys the browser names arrive as key presses, like a real keyboard's;
  // the rest arrive here, as text and edits of a field that stays empty.
  typing.addEventListener('beforeinput', function (e) {
    if (e.inputType === 'deleteContentBackward') {
      e.preventDefault();
      sendKeys([8]);
    } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
      e.preventDefault();
      send([13]);
    }
  });
  // The system keyboard's Enter, where the browser names it, reaches the program as a key.
  typing.addEventListener('keyup', function (e) {
    if (e.key === 'Enter' || e.key === 'Escape') lineEnds([e.key === 'Enter' ? 13 : 27]);
  });
  typing.addEventListener('input', function () {
    typed(typing.value);
    typing.value = '';
  });

  window.addEventListener('keydown', function (e) {
    if (!e.isTrusted || e.target === typing) return;
    hardwareKeySeen = true;
    show(false);
  }, true);
  window.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'touch' && !hardwareKeySeen) show(true);
  }, true);
  show(touchDevice());

  return { shown: function () { return !strip.hidden; } };
};
