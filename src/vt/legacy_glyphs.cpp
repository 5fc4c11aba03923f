#include "vt/legacy_glyphs.h"

#include <array>

namespace vt::legacy_glyphs {
namespace {

// DEC Special Graphics, as G0 shows them:
//   j ┘  k ┐  l ┌  m └  n ┼  q ─  t ├  u ┤  v ┴  w ┬  x │
//   a ▒  ` ◆  f °  g ±  y ≤  z ≥  { π  } £  ~ ·
constexpr Glyph dec(char c) { return {c, true}; }
constexpr Glyph ascii(char c) { return {c, false}; }

// clang-format off
// 0x00-0x1F: the PC's pictures. ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼ / ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼
constexpr std::array<Glyph, 32> low = {{
    ascii(' '), ascii('o'), ascii('o'), ascii('*'), dec('`'),   ascii('*'), ascii('*'), dec('~'),
    ascii('#'), ascii('o'), ascii('#'), ascii('o'), ascii('+'), ascii('*'), ascii('*'), ascii('*'),
    ascii('>'), ascii('<'), ascii('|'), ascii('!'), ascii('P'), ascii('S'), ascii('_'), ascii('|'),
    ascii('^'), ascii('v'), ascii('>'), ascii('<'), dec('m'),   ascii('-'), ascii('^'), ascii('v'),
}};

// 0x7F-0xFF. Letters lose their accents; double and mixed lines become single lines of the
// same shape; shades and blocks all become the DEC checkerboard.
constexpr std::array<Glyph, 129> high = {{
    ascii('^'),  // 0x7F ⌂
    // 0x80 Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    ascii('C'), ascii('u'), ascii('e'), ascii('a'), ascii('a'), ascii('a'), ascii('a'), ascii('c'),
    ascii('e'), ascii('e'), ascii('e'), ascii('i'), ascii('i'), ascii('i'), ascii('A'), ascii('A'),
    // 0x90 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    ascii('E'), ascii('a'), ascii('A'), ascii('o'), ascii('o'), ascii('o'), ascii('u'), ascii('u'),
    ascii('y'), ascii('O'), ascii('U'), ascii('c'), dec('}'),   ascii('Y'), ascii('P'), ascii('f'),
    // 0xA0 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    ascii('a'), ascii('i'), ascii('o'), ascii('u'), ascii('n'), ascii('N'), ascii('a'), ascii('o'),
    ascii('?'), ascii('-'), ascii('-'), ascii('%'), ascii('%'), ascii('!'), ascii('<'), ascii('>'),
    // 0xB0 ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    dec('a'), dec('a'), dec('a'), dec('x'), dec('u'), dec('u'), dec('u'), dec('k'),
    dec('k'), dec('u'), dec('x'), dec('k'), dec('j'), dec('j'), dec('j'), dec('k'),
    // 0xC0 └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    dec('m'), dec('v'), dec('w'), dec('t'), dec('q'), dec('n'), dec('t'), dec('t'),
    dec('m'), dec('l'), dec('v'), dec('w'), dec('t'), dec('q'), dec('n'), dec('v'),
    // 0xD0 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    dec('v'), dec('w'), dec('w'), dec('m'), dec('m'), dec('l'), dec('l'), dec('n'),
    dec('n'), dec('j'), dec('l'), dec('a'), dec('a'), dec('a'), dec('a'), dec('a'),
    // 0xE0 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    ascii('a'), ascii('B'), ascii('G'), dec('{'),   ascii('S'), ascii('s'), ascii('u'), ascii('t'),
    ascii('F'), ascii('O'), ascii('O'), ascii('d'), ascii('8'), ascii('f'), ascii('e'), ascii('n'),
    // 0xF0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ and the no-break space
    ascii('='), dec('g'),   dec('z'),   dec('y'),   ascii('|'), ascii('|'), ascii('/'), ascii('~'),
    dec('f'),   dec('~'),   dec('~'),   ascii('v'), ascii('n'), ascii('2'), ascii('#'), ascii(' '),
}};
// clang-format on

}  // namespace

Glyph of(std::uint8_t cp437) {
  if (cp437 < 0x20) return low[cp437];
  if (cp437 < 0x7F) return ascii(static_cast<char>(cp437));
  return high[cp437 - 0x7F];
}

bool needs_switch(std::uint8_t cp437, bool graphics_on) {
  return of(cp437).graphics != graphics_on;
}

void append(std::string& out, std::uint8_t cp437, bool& graphics_on) {
  const Glyph glyph = of(cp437);
  if (needs_switch(cp437, graphics_on)) {
    out += glyph.graphics ? shift_out : shift_in;
    graphics_on = glyph.graphics;
  }
  out += glyph.byte;
}

}  // namespace vt::legacy_glyphs
