// The PC's ROM glyphs: the IBM VGA's 8 x 16 font as the web build read it from the TrueType
// copy that the page ships (kavrinPcFontRows, made by web/scripts/pc_font_glyphs.mjs), one
// byte per glyph row, bit 7 the leftmost pixel. The screen draws these bits itself, in whole
// device pixels, so no browser font rendering comes between them and the screen.
var kavrinPcFont = (function () {
  var WIDTH = 8, HEIGHT = 16;
  var bytes = atob(kavrinPcFontRows);
  var rows = new Uint8Array(bytes.length);
  for (var i = 0; i < bytes.length; ++i) rows[i] = bytes.charCodeAt(i);
  return { width: WIDTH, height: HEIGHT, rows: rows };
})();
