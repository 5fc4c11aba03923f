// Line, block and shade characters drawn as shapes rather than with the font, so that
// frames join across cells without seams at any size, as they did on the PC.
var kavrinBoxGlyphs = (function () {
  // Arms of each line character from 0xB3 to 0xDA: up, down, left, right; 1 single, 2 double.
  var arms = [
    [1, 1, 0, 0], [1, 1, 1, 0], [1, 1, 2, 0], [2, 2, 1, 0], [0, 2, 1, 0], [0, 1, 2, 0],
    [2, 2, 2, 0], [2, 2, 0, 0], [0, 2, 2, 0], [2, 0, 2, 0], [2, 0, 1, 0], [1, 0, 2, 0],
    [0, 1, 1, 0], [1, 0, 0, 1], [1, 0, 1, 1], [0, 1, 1, 1], [1, 1, 0, 1], [0, 0, 1, 1],
    [1, 1, 1, 1], [1, 1, 0, 2], [2, 2, 0, 1], [2, 0, 0, 2], [0, 2, 0, 2], [2, 0, 2, 2],
    [0, 2, 2, 2], [2, 2, 0, 2], [0, 0, 2, 2], [2, 2, 2, 2], [1, 0, 2, 2], [2, 0, 1, 1],
    [0, 1, 2, 2], [0, 2, 1, 1], [2, 0, 0, 1], [1, 0, 0, 2], [0, 1, 0, 2], [0, 2, 0, 1],
    [2, 2, 1, 1], [1, 1, 2, 2], [1, 0, 1, 0], [0, 1, 0, 1],
  ];

  // How far a line of an arm reaches back past the centre, in double-line offsets: -1 stops
  // at the near perpendicular line, 0 at the centre, 1 runs on to the far outer line. `near`
  // is the weight of the perpendicular arm on the line's own side, `far` of the other one.
  function reach(offset, near, far) {
    if (offset === 0) {
      if (near && far) return Math.max(near, far) === 2 ? -1 : 0;
      return Math.max(near, far) === 2 ? 1 : 0;
    }
    if (near === 2) return -1;
    if (near === 1) return 0;
    return far === 2 ? 1 : 0;
  }

  // One arm's lines, from the cell's edge to where they meet the others: `horizontal` for
  // the left and right arms; `dir` -1 towards left or up, +1 towards right or down; `before`
  // and `after` the weights of the perpendicular arms on the lower and higher coordinate side.
  function drawArm(ctx, cell, horizontal, dir, weight, before, after) {
    var thick = horizontal ? cell.lineH : cell.lineV;
    var across = horizontal ? cell.lineV : cell.lineH;
    var gap = horizontal ? cell.gapH : cell.gapV;
    var gapAcross = horizontal ? cell.gapV : cell.gapH;
    var mid = horizontal ? cell.midY : cell.midX;
    var centre = horizontal ? cell.midX : cell.midY;
    var lo = horizontal ? cell.x : cell.y;
    var hi = horizontal ? cell.x + cell.w : cell.y + cell.h;
    var lines = weight === 2 ? [-1, 1] : [0];
    lines.forEach(function (offset) {
      var near = offset > 0 ? after : before, far = offset > 0 ? before : after;
      var r = reach(offset, near, far);
      var from = dir > 0 ? centre - r * gapAcross - Math.floor(across / 2) : lo;
      var to = dir > 0 ? hi : centre + r * gapAcross - Math.floor(across / 2) + across;
      var pos = mid + offset * gap - Math.floor(thick / 2);
      if (horizontal) ctx.fillRect(from, pos, to - from, thick);
      else ctx.fillRect(pos, from, thick, to - from);
    });
  }

  function drawLines(ctx, cell, a) {
    var up = a[0], down = a[1], left = a[2], right = a[3];
    if (left) drawArm(ctx, cell, true, -1, left, up, down);
    if (right) drawArm(ctx, cell, true, 1, right, up, down);
    if (up) drawArm(ctx, cell, false, -1, up, left, right);
    if (down) drawArm(ctx, cell, false, 1, down, left, right);
  }

  // The shades as dot patterns on a grid of 4 by 8 dots per cell: a quarter, a half and three
  // quarters of the dots lit.
  function shadeDotOn(byte, col, row) {
    var light = function (c) { return row % 2 === 0 ? c % 4 === 0 : c % 4 === 2; };
    if (byte === 0xb0) return light(col);
    if (byte === 0xb1) return (col + row) % 2 === 0;
    return !light(col + 2);
  }

  function drawShade(ctx, cell, byte) {
    for (var row = 0; row < 8; ++row) {
      for (var col = 0; col < 4; ++col) {
        if (!shadeDotOn(byte, col, row)) continue;
        var x0 = cell.x + Math.round((col * cell.w) / 4), x1 = cell.x + Math.round(((col + 1) * cell.w) / 4);
        var y0 = cell.y + Math.round((row * cell.h) / 8), y1 = cell.y + Math.round(((row + 1) * cell.h) / 8);
        ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
      }
    }
  }

  function drawBlock(ctx, cell, byte) {
    var halfW = Math.round(cell.w / 2), halfH = Math.round(cell.h / 2);
    if (byte === 0xdb) ctx.fillRect(cell.x, cell.y, cell.w, cell.h);
    if (byte === 0xdc) ctx.fillRect(cell.x, cell.y + halfH, cell.w, cell.h - halfH);
    if (byte === 0xdd) ctx.fillRect(cell.x, cell.y, halfW, cell.h);
    if (byte === 0xde) ctx.fillRect(cell.x + halfW, cell.y, cell.w - halfW, cell.h);
    if (byte === 0xdf) ctx.fillRect(cell.x, cell.y, cell.w, halfH);
  }

  return {
    // True when the byte is drawn here rather than with the font.
    handles: function (byte) { return byte >= 0xb0 && byte <= 0xdf; },
    // Draws the byte in the current fill style. `cell` has x, y, w, h in whole device pixels
    // and the line metrics of the screen (lineV, lineH, gapV, gapH).
    draw: function (ctx, cell, byte) {
      if (byte <= 0xb2) return drawShade(ctx, cell, byte);
      if (byte >= 0xdb) return drawBlock(ctx, cell, byte);
      cell.midX = cell.x + Math.floor(cell.w / 2);
      cell.midY = cell.y + Math.floor(cell.h / 2);
      drawLines(ctx, cell, arms[byte - 0xb3]);
    },
  };
})();
