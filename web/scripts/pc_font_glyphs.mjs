// Reads the 256 code page 437 glyphs of a PC pixel face into the bitmap the browser screen
// draws with, as a script for the program's JavaScript: 16 bytes per glyph, one per row,
// bit 7 the leftmost pixel. Run by the web build:
//   node pc_font_glyphs.mjs FONT.ttf cp437.js OUT.js
import fs from 'node:fs';
import path from 'node:path';
import { readGlyphs } from './ttf_glyphs.mjs';

const [font, cp437, out] = process.argv.slice(2);
const table = new Function(`${fs.readFileSync(cp437, 'utf8')}; return kavrinCp437;`)();
const codePoints = Array.from({ length: 256 }, (_, b) => table.glyph(b).codePointAt(0));
const rows = Buffer.from(readGlyphs(font, codePoints).flat());
fs.writeFileSync(out, `// Made by the web build from ${path.basename(font)}; do not edit.\n` +
                      `var kavrinPcFontRows = '${rows.toString('base64')}';\n`);
