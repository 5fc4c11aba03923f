// Presses of the mouse's primary button and taps of a finger on the canvas, as the program's
// pointer presses: one value beyond every key character, 0x100 + 80 × row + column, the same
// the terminal device gives (console/pointer_press.h).
//
// The point is turned into the canvas's device pixels, where the screen says which cell it
// drew there, so a press lands on the cell it shows at whatever scale it is drawn. A tap on the
// screen does nothing else: no scrolling, no zoom, no mouse events or click made up from it.
//   screenCellAt(x, y): the cell drawn at a point of the canvas, in its pixels, or -1
var kavrinPointerInput = function (canvas, screenCellAt, onPress, onGesture) {
  var FIRST_POINTER_CODE = 0x100;

  function cellAt(e) {
    var box = canvas.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return -1;
    return screenCellAt(((e.clientX - box.left) * canvas.width) / box.width,
                        ((e.clientY - box.top) * canvas.height) / box.height);
  }

  // The primary button of a mouse or pen, or the first finger down; no other button or finger.
  function pointerDown(e) {
    if (!e.isPrimary || e.button !== 0) return;
    e.preventDefault();
    onGesture();
    var cell = cellAt(e);
    if (cell >= 0) onPress(FIRST_POINTER_CODE + cell);
  }

  // Browsers let sound start only from some events: for a finger that is its lifting.
  function pointerUp(e) { if (e.isPrimary) onGesture(); }

  // A touch cancelled keeps the browser from making mouse events, a click, a long-press menu
  // or a gesture of it.
  function touchStart(e) { if (e.cancelable) e.preventDefault(); }
  function touchEnd(e) {
    if (e.cancelable) e.preventDefault();
    onGesture();
  }

  var listeners = [['pointerdown', pointerDown], ['pointerup', pointerUp],
                   ['touchstart', touchStart], ['touchend', touchEnd]];
  var touchAction = canvas.style.touchAction;
  canvas.style.touchAction = 'none';  // no panning or zooming that starts on the screen
  listeners.forEach(function (l) { canvas.addEventListener(l[0], l[1], { passive: false }); });

  return {
    stop: function () {
      listeners.forEach(function (l) { canvas.removeEventListener(l[0], l[1]); });
      canvas.style.touchAction = touchAction;
    },
  };
};
