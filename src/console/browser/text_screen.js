// The PC text screen on a canvas: 80 by 25 cells in the CGA colours, attribute bit 7 as blink,
// and the cursor as the PC drew it, a blinking underline.
//
// The canvas keeps the 4:3 shape of the monitor at any size, with whole device pixels per cell
// so that text and lines stay sharp. Only cells that changed are drawn again.
var kavrinTextScreen = function (canvas) {
  var ROWS = 25, COLS = 80, CELLS = ROWS * COLS;
  var CGA = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500',
             '#aaaaaa', '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff',
             '#ffff55', '#ffffff'];
  // The PC toggles the cursor every 8 frames of its 70 Hz display and blinking text every 16.
  var BLINK_TICK_MS = 8000 / 70;
  var FONT_FAMILY = '"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", monospace';

  var ctx = canvas.getContext('2d', { alpha: false });
  var cells = new Uint8Array(CELLS * 2);
  for (var i = 0; i < CELLS; ++i) { cells[2 * i] = 0x20; cells[2 * i + 1] = 0x07; }
  var cursor = { row: 0, col: 0, visible: false };
  var ticks = 0, timer = null;
  var m = null;  // cell metrics in device pixels, set by fit()

  function textVisible() { return ticks % 4 < 2; }
  function cursorLit() { return ticks % 2 === 0; }

  function measure(cw, ch) {
    var probe = 100;
    ctx.font = probe + 'px ' + FONT_FAMILY;
    var box = ctx.measureText('\u2588Mg');
    var ascent = box.fontBoundingBoxAscent || probe * 0.8;
    var descent = box.fontBoundingBoxDescent || probe * 0.2;
    var size = (probe * ch * 0.94) / (ascent + descent);
    ctx.font = size + 'px ' + FONT_FAMILY;
    var advance = ctx.measureText('M').width || size * 0.6;
    var lineV = Math.max(1, Math.round(cw / 8)), lineH = Math.max(1, Math.round(ch / 16));
    return {
      cw: cw, ch: ch, font: ctx.font, scaleX: cw / advance,
      baseline: Math.round((ch - (ascent + descent) * size / probe) / 2 + ascent * size / probe),
      lineV: lineV, lineH: lineH, gapV: 2 * lineV, gapH: 2 * lineH,
      cursorTop: Math.round((ch * 13) / 16), cursorHeight: Math.max(1, Math.round((ch * 2) / 16)),
    };
  }

  // Whole device pixels per cell, as large as fits, with the screen within 1.5% of 4:3 (a
  // cell 2.4 times as high as wide); the nearest shape when nothing that small is that close.
  function cellSize(width, height) {
    var chMax = Math.max(8, Math.floor(Math.min(height, (width * 3) / 4) / ROWS));
    var cwMax = Math.max(4, Math.floor(width / COLS));
    var best = null;
    for (var ch = chMax; ch >= Math.max(8, chMax - 6); --ch) {
      var cw = Math.min(cwMax, Math.max(4, Math.round(ch / 2.4)));
      var error = Math.abs((cw * COLS) / (ch * ROWS) / (4 / 3) - 1);
      if (error <= 0.015) return { cw: cw, ch: ch };
      if (!best || error < best.error) best = { cw: cw, ch: ch, error: error };
    }
    return best;
  }

  function drawGlyph(byte, fg, x, y) {
    if (byte === 0 || byte === 0x20 || byte === 0xff) return;
    ctx.fillStyle = fg;
    if (kavrinBoxGlyphs.handles(byte)) {
      kavrinBoxGlyphs.draw(ctx, { x: x, y: y, w: m.cw, h: m.ch, lineV: m.lineV,
                                  lineH: m.lineH, gapV: m.gapV, gapH: m.gapH }, byte);
      return;
    }
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, m.cw, m.ch);
    ctx.clip();
    ctx.setTransform(m.scaleX, 0, 0, 1, x, y + m.baseline);
    ctx.fillText(kavrinCp437.glyph(byte), 0, 0);
    ctx.restore();
  }

  function drawCell(index) {
    if (!m) return;
    var byte = cells[2 * index], attr = cells[2 * index + 1];
    var row = Math.floor(index / COLS), col = index % COLS;
    var x = col * m.cw, y = row * m.ch, fg = CGA[attr & 0x0f];
    ctx.fillStyle = CGA[(attr >> 4) & 0x07];
    ctx.fillRect(x, y, m.cw, m.ch);
    if (!(attr & 0x80) || textVisible()) drawGlyph(byte, fg, x, y);
    if (cursor.visible && cursorLit() && row === cursor.row && col === cursor.col) {
      ctx.fillStyle = fg;
      ctx.fillRect(x, y + m.cursorTop, m.cw, m.cursorHeight);
    }
  }

  function drawAll() { for (var i = 0; i < CELLS; ++i) drawCell(i); }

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
  }
  function updateBlinkClock() {
    var needed = cursor.visible || anyBlinking();
    if (needed && !timer) timer = setInterval(onTick, BLINK_TICK_MS);
    if (!needed && timer) { clearInterval(timer); timer = null; }
  }

  function cursorIndex() { return cursor.row * COLS + cursor.col; }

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
      updateBlinkClock();
    },

    // Sizes the screen to the largest 4:3 area within the given CSS pixels.
    fit: function (cssWidth, cssHeight) {
      var ratio = window.devicePixelRatio || 1;
      var size = cellSize(cssWidth * ratio, cssHeight * ratio);
      canvas.width = size.cw * COLS;
      canvas.height = size.ch * ROWS;
      canvas.style.width = (size.cw * COLS) / ratio + 'px';
      canvas.style.height = (size.ch * ROWS) / ratio + 'px';
      m = measure(size.cw, size.ch);
      drawAll();
    },

    redraw: function () { if (m) { m = measure(m.cw, m.ch); drawAll(); } },

    stop: function () { if (timer) clearInterval(timer); timer = null; },

    // What the screen shows, for the page's hooks: a row's characters (as Unicode), a cell's
    // byte and attribute, and the cursor.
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
  };
};
