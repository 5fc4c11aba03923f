// The glyphs of a TrueType pixel font as bitmaps, read straight from its outlines (cmap, loca
// and glyf), each pixel inked when its centre lies inside them. Only what the PC faces use:
// cmap format 4, glyphs of straight on-curve contours; anything else is an error.
import fs from 'node:fs';

function tables(data) {
  const count = data.readUInt16BE(4), found = {};
  for (let i = 0; i < count; i += 1) {
    const at = 12 + 16 * i;
    found[data.toString('latin1', at, at + 4)] = data.readUInt32BE(at + 8);
  }
  return found;
}

function glyphIndexOf(data, cmap) {
  const subtables = data.readUInt16BE(cmap + 2);
  for (let i = 0; i < subtables; i += 1) {
    const at = cmap + data.readUInt32BE(cmap + 4 + 8 * i + 4);
    if (data.readUInt16BE(at) !== 4) continue;
    const segments = data.readUInt16BE(at + 6) / 2;
    const ends = at + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments;
    const offsets = deltas + 2 * segments;
    return (code) => {
      for (let s = 0; s < segments; s += 1) {
        if (code > data.readUInt16BE(ends + 2 * s)) continue;
        const start = data.readUInt16BE(starts + 2 * s);
        if (code < start) return 0;
        const delta = data.readInt16BE(deltas + 2 * s), offset = data.readUInt16BE(offsets + 2 * s);
        if (offset === 0) return (code + delta) & 0xffff;
        const g = data.readUInt16BE(offsets + 2 * s + offset + 2 * (code - start));
        return g === 0 ? 0 : (g + delta) & 0xffff;
      }
      return 0;
    };
  }
  throw new Error('no cmap format 4');
}

// The contours of a glyph as lists of [x, y] in font units.
function contours(data, t, glyph) {
  const longOffsets = data.readInt16BE(t.head + 50) === 1;
  const offset = (g) => (longOffsets ? data.readUInt32BE(t.loca + 4 * g) : 2 * data.readUInt16BE(t.loca + 2 * g));
  const from = t.glyf + offset(glyph), to = t.glyf + offset(glyph + 1);
  if (from === to) return [];
  const count = data.readInt16BE(from);
  if (count < 0) throw new Error(`glyph ${glyph} is composite`);
  const endPoints = [];
  for (let i = 0; i < count; i += 1) endPoints.push(data.readUInt16BE(from + 10 + 2 * i));
  const points = count ? endPoints[count - 1] + 1 : 0;
  let at = from + 10 + 2 * count;
  at += 2 + data.readUInt16BE(at);  // instructions
  const flags = [];
  while (flags.length < points) {
    const flag = data[at++];
    flags.push(flag);
    if (flag & 8) for (let r = data[at++]; r > 0; r -= 1) flags.push(flag);
  }
  const coordinates = (shortBit, sameBit) => {
    const out = [];
    let value = 0;
    for (const flag of flags) {
      if (flag & shortBit) { value += flag & sameBit ? data[at] : -data[at]; at += 1; }
      else if (!(flag & sameBit)) { value += data.readInt16BE(at); at += 2; }
      out.push(value);
    }
    return out;
  };
  const xs = coordinates(2, 16), ys = coordinates(4, 32);
  if (flags.some((f) => !(f & 1))) throw new Error(`glyph ${glyph} has curves`);
  const result = [];
  let start = 0;
  for (const end of endPoints) {
    const contour = [];
    for (let i = start; i <= end; i += 1) contour.push([xs[i], ys[i]]);
    result.push(contour);
    start = end + 1;
  }
  return result;
}

// Non-zero winding at a point.
function inside(shapes, x, y) {
  let winding = 0;
  for (const contour of shapes) {
    for (let i = 0; i < contour.length; i += 1) {
      const [x0, y0] = contour[i], [x1, y1] = contour[(i + 1) % contour.length];
      if ((y0 <= y) !== (y1 <= y) && x < x0 + ((y - y0) * (x1 - x0)) / (y1 - y0)) winding += y1 > y0 ? 1 : -1;
    }
  }
  return winding !== 0;
}

// For each code point, rows of `height` bitmasks (bit 7 leftmost) of a `width`-pixel cell
// whose baseline lies `baseline` pixels down; the face's units per pixel from its em.
export function readGlyphs(file, codePoints, { width = 8, height = 16, baseline = 12 } = {}) {
  const data = fs.readFileSync(file), t = tables(data);
  const unitsPerPixel = data.readUInt16BE(t.head + 18) / height;
  const glyphOf = glyphIndexOf(data, t.cmap);
  return codePoints.map((code) => {
    const shapes = contours(data, t, glyphOf(code));
    const rows = [];
    for (let r = 0; r < height; r += 1) {
      let bits = 0;
      for (let c = 0; c < width; c += 1) {
        if (inside(shapes, (c + 0.5) * unitsPerPixel, (baseline - r - 0.5) * unitsPerPixel)) bits |= 0x80 >> c;
      }
      rows.push(bits);
    }
    return rows;
  });
}
