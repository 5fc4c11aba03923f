// The PC text screen on a canvas: 80 by 25 cells of the PC's 8 x 16 glyphs in the CGA colours,
// attribute bit 7 as blink, and the cursor as the PC drew it, a blinking underline.
//
// Every glyph pixel is a block of whole device pixels, written into the canvas's pixels here
// rather than drawn with text or scaled images, so nothing is smoothed at any size or device
// pixel ratio. Only cells that changed are drawn again, and only the rows they lie in are
// handed to the canvas.
var kavrinTextScreen = function (canvas) {
  var ROWS = 25, COLS = 80, CELLS = ROWS * COLS;
  var GW = kavrinPcFont.width, GH = kavrinPcFont.height, glyphs = kavrinPcFont.rows;
  var CGA = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
             0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
  // The colours as the canvas's pixels hold them: bytes R, G, B, A in memory.
  var PIXEL = CGA.map(function (rgb) {
    return ((0xff << 24) | ((rgb & 0xff) << 16) | (rgb & 0xff00) | (rgb >> 16)) >>> 0;
  });
  // The PC toggles the cursor every 8 frames of its 70 Hz display and blinking text every 16.
  var BLINK_TICK_MS = 8000 / 70;
  // The cursor's scan lines in a 16-line cell.
  var CURSOR_FIRST = 13, CURSOR_LAST = 14;

  var ctx = canvas.getContext('2d', { alpha: false });
  var cells = new Uint8Array(CELLS * 2);
  for (var i = 0; i < CELLS; ++i) { cells[2 * i] = 0x20; cells[2 * i + 1] = 0x07; }
  var cursor = { row: 0, col: 0, visible: false };
  var ticks = 0, timer = null;
  var m = null;                          // device pixels per glyph pixel, set by fit()
  var image = null, pixels = null;       // the canvas's pixels, as drawn here
  var dirtyFrom = new Int16Array(ROWS), dirtyTo = new Int16Array(ROWS);  // columns per row

  function textVisible() { return ticks % 4 < 2; }
  function cursorLit() { return ticks % 2 === 0; }

  // The largest screen that fits, in whole device pixels per glyph pixel: square pixels, or
  // up to the 5:6 of the VGA's pixels on a 4:3 monitor where the height allows. One device
  // pixel per glyph pixel at the least; a smaller window shows part of the screen.
  function scaleFor(width, height) {
    var sx = Math.max(1, Math.min(Math.floor(width / (COLS * GW)), Math.floor(height / (ROWS * GH))));
    var sy = Math.max(sx, Math.min(Math.floor(height / (ROWS * GH)), Math.floor((sx * 6) / 5)));
    return { sx: sx, sy: sy, cw: GW * sx, ch: GH * sy };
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
      ctx.putImageData(image, 0, 0, dirtyFrom[row] * m.cw, row * m.ch,
                       (dirtyTo[row] - dirtyFrom[row]) * m.cw, m.ch);
    }
    clearDirty();
  }

  function drawCell(index) {
    if (!m) return;
    var byte = cells[2 * index], attr = cells[2 * index + 1];
    var row = Math.floor(index / COLS), col = index % COLS;
    var fg = PIXEL[attr & 0x0f], bg = PIXEL[(attr >> 4) & 0x07];
    var shown = !(attr & 0x80) || textVisible();
    var withCursor = cursor.visible && cursorLit() && row === cursor.row && col === cursor.col;
    var stride = canvas.width, sx = m.sx, sy = m.sy;
    var at = row * m.ch * stride + col * m.cw;
    for (var gy = 0; gy < GH; ++gy) {
      var bits = shown ? glyphs[byte * GH + gy] : 0;
      if (withCursor && gy >= CURSOR_FIRST && gy <= CURSOR_LAST) bits = 0xff;
      for (var ry = 0; ry < sy; ++ry, at += stride) {
        // Most glyph lines are all paper or all ink.
        if (bits === 0 || bits === 0xff) {
          pixels.fill(bits ? fg : bg, at, at + m.cw);
          continue;
        }
        for (var gx = 0, p = at; gx < GW; ++gx) {
          var colour = bits & (0x80 >> gx) ? fg : bg;
          for (var rx = 0; rx < sx; ++rx) pixels[p++] = colour;
        }
      }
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

  // The blink clock runs only while something blinks, so an idle screen costs nothing.
  function onTick() {
    ++ticks;
    if (cursor.visible) drawCell(cursor.row * COLS + cursor.col);
    if (ticks % 2 === 0) {
      for (var i = 0; i < CELLS; ++i) if (cells[2 * i + 1] & 0x80) drawCell(i);
    }
    flush();
  }
  function updateBlinkClock() {
    var needed = cursor.visible || anyBlinking();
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
      if (visible && cursorIndex() !== oldCursor) ticks -= ticks % 2;
      for (var i = 0; i < CELLS; ++i) {
        if (frame[2 * i] !== cells[2 * i] || frame[2 * i + 1] !== cells[2 * i + 1]) {
          cells[2 * i] = frame[2 * i];
          cells[2 * i + 1] = frame[2 * i + 1];
          drawCell(i);
        }
      }
      if (oldCursor >= 0) drawCell(oldCursor);
      if (visible) drawCell(cursorIndex());
      flush();
      updateBlinkClock();
    },

    // Sizes the screen to the largest that fits the given device pixels; returns its size
    // in device pixels.
    fit: function (deviceWidth, deviceHeight) {
      var next = scaleFor(deviceWidth, deviceHeight);
      if (!m || next.sx !== m.sx || next.sy !== m.sy) {
        m = next;
        canvas.width = m.cw * COLS;
        canvas.height = m.ch * ROWS;
        image = ctx.createImageData(canvas.width, canvas.height);
        pixels = new Uint32Array(image.data.buffer);
        // A canvas just sized is black already: only its copy of the pixels needs filling.
        if (allBlank()) pixels.fill(PIXEL[0]);
        else drawAll();
      }
      return { width: canvas.width, height: canvas.height };
    },

    stop: function () { if (timer) clearInterval(timer); timer = null; },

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
