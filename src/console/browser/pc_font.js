// The PC's ROM glyphs, read once from the TrueType copy of the VGA's 8 x 16 font that the page
// ships: at 16 px every pixel of that face is one whole pixel of a canvas, so the browser's
// own rasterising, cut at half coverage, gives back the ROM's bits. The screen then draws
// those bits itself, in whole device pixels, with no smoothing.
var kavrinPcFont = (function () {
  var WIDTH = 8, HEIGHT = 16, BASELINE = 12, GLYPHS = 256;

  // One byte per glyph row, bit 7 the leftmost pixel: 16 rows for each of the 256 bytes.
  function rasterize(family) {
    var canvas = document.createElement('canvas');
    canvas.width = WIDTH * 16;
    canvas.height = HEIGHT * 16;
    var ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.fillStyle = '#fff';
    ctx.font = HEIGHT + 'px ' + family;
    ctx.textBaseline = 'alphabetic';
    // A row of 16 at a time: the face advances exactly one cell per character.
    for (var row = 0; row < GLYPHS / 16; ++row) {
      var text = '';
      for (var b = row * 16; b < row * 16 + 16; ++b) text += kavrinCp437.glyph(b);
      ctx.fillText(text, 0, row * HEIGHT + BASELINE);
    }
    var alpha = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    var rows = new Uint8Array(GLYPHS * HEIGHT);
    for (var g = 0; g < GLYPHS; ++g) {
      for (var r = 0; r < HEIGHT; ++r) {
        var at = ((Math.floor(g / 16) * HEIGHT + r) * canvas.width + (g % 16) * WIDTH) * 4 + 3;
        var bits = 0;
        for (var c = 0; c < WIDTH; ++c) if (alpha[at + 4 * c] >= 128) bits |= 0x80 >> c;
        rows[g * HEIGHT + r] = bits;
      }
    }
    return rows;
  }

  // The glyphs of the face at this URL; when it cannot be had, those of the browser's own
  // monospace face, cut the same way, so that the game still shows.
  function load(url) {
    var family = 'kavrin-pc-font';
    try {
      var face = new FontFace(family, 'url("' + url + '")');
      document.fonts.add(face);
      return face.load().then(function () { return { rows: rasterize(family), face: url }; },
                              function () { return fallback(url); });
    } catch (e) {
      return Promise.resolve(fallback(url));
    }
  }

  function fallback(url) {
    console.warn('kavrin: the PC font ' + url + ' did not load; using monospace');
    return { rows: rasterize('monospace'), face: null };
  }

  return { width: WIDTH, height: HEIGHT, load: load };
})();
