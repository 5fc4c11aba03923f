// Code page 437: the glyph of every byte on the PC text screen, and the way back from the
// characters a keyboard types to the bytes the program reads.
var kavrinCp437 = (function () {
  var glyphs =
    '\u00a0☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼' +
    ' !"#$%&\'()*+,-./0123456789:;<=>?' +
    '@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_' +
    '`abcdefghijklmnopqrstuvwxyz{|}~⌂' +
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ' +
    'áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  var bytes = new Map();
  for (var i = 0x20; i < 0x100; ++i) {
    if (i !== 0x7f && i !== 0xff) bytes.set(glyphs[i], i);
  }
  bytes.set('\u00a0', 0xff);
  // Letters a keyboard types that the PC drew with a look-alike.
  bytes.set('β', 0xe1);
  bytes.set('μ', 0xe6);
  bytes.set('∈', 0xee);
  return {
    // The character drawn for a byte.
    glyph: function (byte) { return glyphs[byte]; },
    // The byte of a typed character (one code point), or -1 when the PC has none.
    byteOf: function (ch) {
      var b = bytes.get(ch);
      return b === undefined ? -1 : b;
    },
  };
})();
