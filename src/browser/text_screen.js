// The PC text screen on a canvas: 80 by 25 cells of the PC's 8 x 16 glyphs in the CGA colours,
// attribute bit 7 as blink, and the cursor as the PC drew it, a blinking underline.
//
// The cursor is an element of its own over the canvas (`mark`), so that its blinking, all that
// changes on a screen left alone, costs a small repaint and not a canvas of millions of pixels.
//
// The canvas holds the screen's device pixels one to one: every glyph pixel is written here
// as the device pixels it covers (a block of whole ones, or by nearest neighbour where the
// screen is scaled by a fraction), rather than drawn with text or scaled images, so nothing
// is smoothed at any size or device pixel ratio. Only cells that changed are drawn again, and
// only the rows they lie in are handed to the canvas.
var kavrinTextScreen = function (canvas, mark) {
  var ROWS = 25, COLS = 80, CELLS = ROWS * COLS;
  var GW = kavrinPcFont.width, GH = kavrinPcFont.height, glyphs = kavrinPcFont.rows;
  var CGA = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
             0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
  // The colours as the canvas's pixels hold them: bytes R, G, B, A in memory.
  var PIXEL = CGA.map(function (rgb) {
    return ((0xff << 24) | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0;
  });
  // The PC toggles blinking text every 16 frames of its 70 Hz display (the cursor every 8).
  var BLINK_TICK_MS = 16000 / 70;
  // The cursor's scan lines in a 16-line cell.
  var CURSOR_FIRST = 13, CURSOR_LAST = 14;

  var ctx = canvas.getContext('2d', { alpha: false });
  var cells = new Uint8Array(CELLS * 2);
  for (var i = 0; i < CELLS; ++i) { cells[2 * i] = 0x20; cells[2 * i + 1] = 0x07; }
  var cursor = { row: 0, col: 0, visible: false };
  var ticks = 0, timer = null;
  var m = null;                          // the screen's geometry, set by fit()
  var image = null, pixels = null;       // the canvas's pixels, as drawn here
  var dirtyFrom = new Int16Array(ROWS), dirtyTo = new Int16Array(ROWS);  // columns per row

  function textVisible() { return ticks % 2 === 0; }

  // The largest screen that fits, in whole device pixels per glyph pixel: square pixels, or
  // up to the 5:6 of the VGA's pixels on a 4:3 monitor where the height allows. One device
  // pixel per glyph pixel at the least; a smaller window shows part of the screen. Where
  // whole pixels would leave most of the window empty (a phone, a laptop at ratio 1), the
  // screen fills it at a fractional scale instead.
  var FRACTIONAL_BELOW = 0.7;
  function scaleFor(width, height) {
    var fitX = width / (COLS * GW), fitY = height / (ROWS * GH);
    var sx = Math.max(1, Math.min(Math.floor(fitX), Math.floor(fitY)));
    var sy = Math.max(sx, Math.min(Math.floor(fitY), Math.floor((sx * 6) / 5)));
    if (sx < FRACTIONAL_BELOW * fitX && sy < FRACTIONAL_BELOW * fitY) {
      sx = Math.min(fitX, fitY);
      sy = Math.max(sx, Math.min(fitY, (sx * 6) / 5));
    }
    return geometry(sx, sy);
  }

  // Where each glyph pixel column and line starts in device pixels: device pixel d shows
  // glyph pixel floor(d / scale).
  function edges(count, scale) {
    var at = new Int32Array(count + 1);
    for (var i = 0; i <= count; ++i) at[i] = Math.ceil(i * scale - 1e-9);
    return at;
  }

  function geometry(sx, sy) {
    var xs = edges(COLS * GW, sx), ys = edges(ROWS * GH, sy);
    return { sx: sx, sy: sy, xs: xs, ys: ys, width: xs[COLS * GW], height: ys[ROWS * GH] };
  }

  function markDirty(row, col) {
    if (dirtyFrom[row] > col) dirtyFrom[row] = col;
    if (dirtyTo[row] < col + 1) dirtyTo[row] = col + 1;
  }

  function clearDirty() { dirtyFrom.fill(COLS); dirtyTo.fill(0); }

  // Hands the changed parts of each row to the canvas.
  function flush() {
    if (!m) return;
    for (var row = 0; row < ROWS; ++row) {
      if (dirtyTo[row] <= dirtyFrom[row]) continue;
      var x0 = m.xs[dirtyFrom[row] * GW], y0 = m.ys[row * GH];
      var x1 = m.xs[dirtyTo[row] * GW], y1 = m.ys[(row + 1) * GH];
      ctx.putImageData(image, 0, 0, x0, y0, x1 - x0, y1 - y0);
    }
    clearDirty();
  }

  function drawCell(index) {
    if (!m) return;
    var byte = cells[2 * index], attr = cells[2 * index + 1];
    var row = Math.floor(index / COLS), col = index % COLS;
    var fg = PIXEL[attr & 0x0f], bg = PIXEL[(attr >> 4) & 0x07];
    var shown = !(attr & 0x80) || textVisible();
    var stride = canvas.width, xs = m.xs, ys = m.ys, x0 = xs[col * GW], x1 = xs[(col + 1) * GW];
    for (var gy = 0; gy < GH; ++gy) {
      var bits = shown ? glyphs[byte * GH + gy] : 0;
      var first = ys[row * GH + gy], last = ys[row * GH + gy + 1];
      if (first === last) continue;
      var at = first * stride;
      // Most glyph lines are all paper or all ink.
      if (bits === 0 || bits === 0xff) {
        pixels.fill(bits ? fg : bg, at + x0, at + x1);
      } else {
        for (var gx = 0, p = at + x0; gx < GW; ++gx) {
          var colour = bits & (0x80 >> gx) ? fg : bg;
          for (var end = at + xs[col * GW + gx + 1]; p < end;) pixels[p++] = colour;
        }
      }
      // The glyph line's other device rows are copies of its first.
      for (var y = first + 1; y < last; ++y) pixels.copyWithin(y * stride + x0, at + x0, at + x1);
    }
    markDirty(row, col);
  }

  function drawAll() { for (var i = 0; i < CELLS; ++i) drawCell(i); flush(); }

  // A screen of nothing but blanks in grey on black, as it starts, is black.
  function allBlank() {
    for (var i = 0; i < CELLS; ++i) if (cells[2 * i] !== 0x20 || cells[2 * i + 1] !== 0x07) return false;
    return !cursor.visible;
  }

  function anyBlinking() {
    for (var i = 0; i < CELLS; ++i) if (cells[2 * i + 1] & 0x80) return true;
    return false;
  }

  // Where the canvas stands, in CSS pixels, and the device pixels per CSS pixel.
  var placed = { left: 0, top: 0, ratio: 1 };

  // The cursor's scan lines over its cell, in the cell's foreground colour, while it is lit.
  function placeMark() {
    if (!m) return;
    var x = m.xs[cursor.col * GW], y = m.ys[cursor.row * GH + CURSOR_FIRST];
    var style = mark.style, r = placed.ratio;
    style.left = placed.left + x / r + 'px';
    style.top = placed.top + y / r + 'px';
    style.width = (m.xs[(cursor.col + 1) * GW] - x) / r + 'px';
    style.height = (m.ys[cursor.row * GH + CURSOR_LAST + 1] - y) / r + 'px';
    style.background = '#' + CGA[cells[2 * cursorIndex() + 1] & 0x0f].toString(16).padStart(6, '0');
  }
  // The mark blinks by an animation of its opacity, which the compositor runs by itself: a
  // screen left alone with its cursor costs the page no work at all.
  function showMark() {
    var shown = cursor.visible && m !== null ? 'visible' : 'hidden';
    if (mark.style.visibility !== shown) mark.style.visibility = shown;
  }
  function restartBlink() {
    var blink = mark.getAnimations ? mark.getAnimations()[0] : null;
    if (blink) blink.currentTime = 0;
  }

  // The blink clock of blinking text runs only while some text blinks.
  function onTick() {
    ++ticks;
    for (var i = 0; i < CELLS; ++i) if (cells[2 * i + 1] & 0x80) drawCell(i);
    flush();
  }
  function updateBlinkClock() {
    var needed = anyBlinking();
    if (needed && !timer) timer = setInterval(onTick, BLINK_TICK_MS);
    if (!needed && timer) { clearInterval(timer); timer = null; }
  }

  function cursorIndex() { return cursor.row * COLS + cursor.col; }

  clearDirty();

  return {
    rows: ROWS,
    cols: COLS,

    // Shows a frame: 4000 bytes of character and attribute per cell, and the cursor.
    show: function (frame, row, col, visible) {
      var oldCursor = cursor.visible ? cursorIndex() : -1;
      cursor = { row: row, col: col, visible: visible };
      // A moved cursor starts lit, as the PC's does after a key.
      if (visible && cursorIndex() !== oldCursor) restartBlink();
      for (var i = 0; i < CELLS; ++i) {
        if (frame[2 * i] !== cells[2 * i] || frame[2 * i + 1] !== cells[2 * i + 1]) {
          cells[2 * i] = frame[2 * i];
          cells[2 * i + 1] = frame[2 * i + 1];
          drawCell(i);
        }
      }
      flush();
      placeMark();
      showMark();
      updateBlinkClock();
    },

    // Sizes the screen to the largest that fits the given device pixels; the canvas is that
    // size rounded up to a multiple of `step` (the screen at its top left, black beside it).
    // Returns the canvas's size in device pixels.
    fit: function (deviceWidth, deviceHeight, step) {
      step = step || 1;
      var onStep = function (length) { return Math.floor(length / step) * step; };
      var next = scaleFor(onStep(deviceWidth), onStep(deviceHeight));
      var width = onStep(next.width + step - 1), height = onStep(next.height + step - 1);
      var sameScale = m && next.sx === m.sx && next.sy === m.sy;
      if (!sameScale || width !== canvas.width || height !== canvas.height) {
        m = next;
        canvas.width = width;
        canvas.height = height;
        image = ctx.createImageData(canvas.width, canvas.height);
        pixels = new Uint32Array(image.data.buffer);
        // A canvas just sized is black already: only its copy of the pixels needs filling.
        pixels.fill(PIXEL[0]);
        if (!allBlank()) drawAll();
      }
      placeMark();
      showMark();
      return { width: canvas.width, height: canvas.height };
    },

    // Tells the screen where its canvas stands in CSS pixels, for the cursor's mark.
    placed: function (left, top, ratio) {
      placed = { left: left, top: top, ratio: ratio };
      placeMark();
    },

    // The cell at a point of the canvas, in its device pixels; -1 beside the screen.
    cellAt: function (x, y) {
      if (!m || x < 0 || y < 0 || x >= m.width || y >= m.height) return -1;
      var col = Math.min(COLS - 1, Math.floor(x / m.sx / GW));
      var row = Math.min(ROWS - 1, Math.floor(y / m.sy / GH));
      while (col > 0 && m.xs[col * GW] > x) --col;
      while (col < COLS - 1 && m.xs[(col + 1) * GW] <= x) ++col;
      while (row > 0 && m.ys[row * GH] > y) --row;
      while (row < ROWS - 1 && m.ys[(row + 1) * GH] <= y) ++row;
      return row * COLS + col;
    },

    // The screen's own size in device pixels, within the canvas.
    size: function () { return m ? { width: m.width, height: m.height } : null; },

    stop: function () {
      if (timer) clearInterval(timer);
      timer = null;
      mark.style.visibility = 'hidden';
    },

    // What the screen shows, for the page's hooks: a row's characters (as Unicode), a cell's
    // byte and attribute, the cursor, and the device pixels per glyph pixel.
    text: function (row, col, length) {
      col = col || 0;
      length = length === undefined ? COLS - col : length;
      var out = '';
      for (var c = col; c < col + length && c < COLS; ++c) {
        var b = cells[2 * (row * COLS + c)];
        out += b === 0 || b === 0xff ? ' ' : kavrinCp437.glyph(b);
      }
      return out;
    },
    byteAt: function (row, col) { return cells[2 * (row * COLS + col)]; },
    attrAt: function (row, col) { return cells[2 * (row * COLS + col) + 1]; },
    cursor: function () { return { row: cursor.row, col: cursor.col, visible: cursor.visible }; },
    scale: function () { return m ? { x: m.sx, y: m.sy } : null; },
  };
};
