// Key events of the page turned into the PC key characters the program reads: ordinary keys
// as their code, extended keys as 0 followed by the PC scan code, with the same codes the
// terminal device produces.
var kavrinPcKeyboard = (function () {
  // Scan codes of the extended keys: plain, with Shift, with Ctrl, with Alt (0: none).
  // As on the PC, Shift with a cursor key gives the plain key.
  var EXTENDED = {
    ArrowUp: [72, 72, 141, 152], ArrowDown: [80, 80, 145, 160],
    ArrowLeft: [75, 75, 115, 155], ArrowRight: [77, 77, 116, 157],
    Home: [71, 71, 119, 151], End: [79, 79, 117, 159],
    PageUp: [73, 73, 132, 153], PageDown: [81, 81, 118, 161],
    Insert: [82, 82, 146, 162], Delete: [83, 83, 147, 163],
    F1: [59, 84, 94, 104], F2: [60, 85, 95, 105], F3: [61, 86, 96, 106],
    F4: [62, 87, 97, 107], F5: [63, 88, 98, 108], F6: [64, 89, 99, 109],
    F7: [65, 90, 100, 110], F8: [66, 91, 101, 111], F9: [67, 92, 102, 112],
    F10: [68, 93, 103, 113], F11: [133, 135, 137, 139], F12: [134, 136, 138, 140],
  };
  var ALT_LETTER_ROWS = [['qwertyuiop', 16], ['asdfghjkl', 30], ['zxcvbnm', 44]];
  // Ctrl with the keys beside the letters, as the PC codes them.
  var CTRL_OTHERS = { ' ': 32, '[': 27, '\\': 28, ']': 29, '^': 30, '6': 30, '-': 31, '_': 31 };

  function extended(scan) { return scan ? [0, scan] : null; }

  // The PC checks Alt first, then Ctrl, then Shift.
  function modified(codes, e) {
    return codes[e.altKey ? 3 : e.ctrlKey ? 2 : e.shiftKey ? 1 : 0];
  }

  // The letter or digit of the key, from what it types, else from where it sits (so Alt and
  // Ctrl still work on layouts without Latin letters).
  function latinKey(e) {
    if (e.key.length === 1 && /[a-z0-9]/i.test(e.key)) return e.key.toLowerCase();
    var m = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(e.code || '');
    return m ? (m[1] || m[2]).toLowerCase() : null;
  }

  function altKey(e) {
    if (e.key === 'Escape') return extended(1);
    var k = latinKey(e);
    if (k === null) return null;
    if (k >= '1' && k <= '9') return extended(120 + k.charCodeAt(0) - 49);
    if (k === '0') return extended(129);
    for (var r = 0; r < ALT_LETTER_ROWS.length; ++r) {
      var at = ALT_LETTER_ROWS[r][0].indexOf(k);
      if (at >= 0) return extended(ALT_LETTER_ROWS[r][1] + at);
    }
    return null;
  }

  function ctrlKey(e) {
    if (e.key === 'Backspace') return [127];
    if (e.key === 'Enter') return [10];
    var k = latinKey(e);
    if (k !== null && k >= 'a' && k <= 'z') return [k.charCodeAt(0) - 96];
    var p = CTRL_OTHERS[e.key];
    return p === undefined ? null : [p];
  }

  function plainKey(e) {
    if (e.key === 'Enter') return [13];
    if (e.key === 'Escape') return [27];
    if (e.key === 'Backspace') return [8];
    if (e.key === 'Tab') return e.shiftKey ? extended(15) : [9];
    if ([...e.key].length !== 1) return null;
    var b = kavrinCp437.byteOf(e.key);
    return b > 0 ? [b] : null;
  }

  // AltGr arrives as Ctrl and Alt together; what it types is an ordinary character.
  function isAltGraph(e) {
    return (e.getModifierState && e.getModifierState('AltGraph')) ||
           (e.ctrlKey && e.altKey && [...e.key].length === 1 && !/[a-z0-9]/i.test(e.key));
  }

  // The keys the program acts on; every other key stays the browser's (reload, zoom, tabs,
  // history, its tools, fullscreen, moving the focus with Tab). Ctrl takes only the palette's
  // and the line editor's keys, and the editing keys but Ctrl+PgUp/PgDn (tabs); no function
  // key but F10; Alt nothing but Alt+Esc.
  var CTRL_LETTERS = 'desxz';
  var CTRL_EDITING = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'Insert',
                      'Delete', 'Backspace'];
  function taken(e) {
    if (e.key === 'Tab') return false;
    if (isAltGraph(e)) return true;
    if (e.altKey) return e.key === 'Escape';
    if (e.ctrlKey) {
      if (e.shiftKey) return false;
      var k = latinKey(e);
      return CTRL_EDITING.indexOf(e.key) >= 0 || (k !== null && CTRL_LETTERS.indexOf(k) >= 0);
    }
    if (/^F\d+$/.test(e.key)) return e.key === 'F10' && !e.shiftKey;
    return true;
  }

  // The PC key characters for a keydown event, or null when the PC has no such key or the
  // program does nothing with it (then the browser keeps the key for itself).
  function translate(e) {
    if (e.isComposing || e.metaKey || e.key === 'Dead' || e.key === 'Unidentified') return null;
    if (!taken(e)) return null;
    var codes = EXTENDED[e.key];
    if (codes) return extended(modified(codes, e));
    if (isAltGraph(e)) return plainKey({ key: e.key, shiftKey: false });
    if (e.altKey) return e.key === 'Tab' ? null : altKey(e);
    if (e.ctrlKey) return ctrlKey(e);
    return plainKey(e);
  }

  // Keys waiting to be read, whole presses at a time, and a reader waiting for one.
  function queue() {
    var chars = [], wake = null;
    return {
      push: function (keyChars) {
        for (var i = 0; i < keyChars.length; ++i) chars.push(keyChars[i]);
        if (wake) { var w = wake; wake = null; w(); }
      },
      waiting: function () { return chars.length > 0; },
      next: function () {
        if (chars.length) return Promise.resolve(chars.shift());
        return new Promise(function (resolve) {
          wake = function () { resolve(chars.shift()); };
        });
      },
    };
  }

  return { translate: translate, queue: queue };
})();
