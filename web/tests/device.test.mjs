// The browser device on its own, through the probe program (tests/probe): the screen's
// colours, blink, cursor, lines and glyphs as pixels on the canvas and on the screen, its
// size and place; the PC key characters of real key presses; the tones' pitch, length and
// joins.
import fs from 'node:fs';
import { assert, assertEqual, waitInPage } from './harness.mjs';
import { decodePng } from './png.mjs';

const CGA = ['000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500', 'aaaaaa',
             '555555', '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff'];

async function openProbe({ browserContext, base }, viewport) {
  const page = await browserContext.newPage();
  if (viewport) await page.setViewportSize(viewport);
  await page.goto(`${base}/probe/`);
  await waitInPage(page, () => window.probe.kavrinDevice && window.probe.kavrinDevice.screen &&
                               window.probe.kavrinDevice.screen.text(0).startsWith('keys:'),
                   null, 'the probe did not show its first frame');
  return page;
}

// The key characters the probe read last, as it shows them on row 0.
async function keysShown(page) {
  return page.evaluate(() => window.probe.kavrinDevice.screen.text(0).trim().split(' ').slice(1).map(Number));
}

async function pressAndRead(page, key, count) {
  const before = await page.evaluate(() => window.probe.kavrinOnFrameCount || 0);
  await page.keyboard.press(key);
  // One frame per key character read.
  await waitInPage(page, (n) => (window.probe.kavrinOnFrameCount || 0) >= n, before + count,
                   `no frame after ${key}`);
  const keys = await keysShown(page);
  return keys.slice(keys.length - count);
}

// Colour of the canvas pixel at a point of a cell, given as fractions of the cell.
function pixelAt(page, row, col, fx = 0.5, fy = 0.5) {
  return page.evaluate(([r, c, x, y]) => {
    const canvas = document.getElementById('screen');
    const cw = canvas.width / 80, ch = canvas.height / 25;
    const d = canvas.getContext('2d').getImageData(Math.floor(c * cw + x * cw), Math.floor(r * ch + y * ch), 1, 1).data;
    return [d[0], d[1], d[2]].map((v) => v.toString(16).padStart(2, '0')).join('');
  }, [row, col, fx, fy]);
}

async function countFrames(page) {
  await page.evaluate(() => {
    window.probe.kavrinOnFrame = () => { window.probe.kavrinOnFrameCount = (window.probe.kavrinOnFrameCount || 0) + 1; };
  });
}

// Samples fn every 25 ms for the given time and returns the distinct results.
async function sampleOver(ms, fn) {
  const seen = new Set();
  for (const end = Date.now() + ms; Date.now() < end;) {
    seen.add(await fn());
    await new Promise((r) => setTimeout(r, 25));
  }
  return seen;
}

const cases = [];

cases.push(['every attribute shows its CGA background and foreground', async (ctx) => {
  const page = await openProbe(ctx);
  await countFrames(page);
  await pressAndRead(page, 'p', 1);
  for (let attr = 0; attr < 256; attr += 1) {
    const row = 2 + (attr >> 4), col = (attr & 15) * 4;
    assertEqual(await pixelAt(page, row, col), CGA[(attr >> 4) & 7], `background of attribute ${attr}`);
    if (attr < 128) assertEqual(await pixelAt(page, row, col + 1), CGA[attr & 15], `foreground of attribute ${attr}`);
  }
}]);

cases.push(['bit 7 blinks the foreground; other text stays', async (ctx) => {
  const page = await openProbe(ctx);
  await countFrames(page);
  await pressAndRead(page, 'p', 1);
  const blinking = await sampleOver(1200, () => pixelAt(page, 2 + 8, 15 * 4 + 1));  // 0x8F
  const steady = await sampleOver(600, () => pixelAt(page, 2, 15 * 4 + 1));         // 0x0F
  assertEqual([...blinking].sort(), ['000000', 'ffffff'], 'a white-on-black blinking block');
  assertEqual([...steady], ['ffffff'], 'a white block that does not blink');
}]);

// Colour of the screen at a point of a cell, as a screenshot shows it.
async function shownAt(page, row, col, fx, fy) {
  const at = await page.evaluate(([r, c, x, y]) => {
    const box = document.getElementById('screen').getBoundingClientRect(), size = window.probe.kavrinDevice.screen.size();
    const ratio = devicePixelRatio;
    return { x: Math.floor(box.left * ratio + ((c + x) * size.width) / 80), y: Math.floor(box.top * ratio + ((r + y) * size.height) / 25) };
  }, [row, col, fx, fy]);
  const shot = decodePng(await page.screenshot({ type: 'png' }));
  const i = 4 * (at.y * shot.width + at.x);
  return [shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join('');
}

cases.push(['the visible cursor is a blinking underline in the cell colour', async (ctx) => {
  const page = await openProbe(ctx);
  await countFrames(page);
  await pressAndRead(page, 'c', 1);
  const bottom = await sampleOver(1200, () => shownAt(page, 20, 10, 0.5, 14 / 16));
  const top = await sampleOver(400, () => shownAt(page, 20, 10, 0.5, 0.3));
  assertEqual([...bottom].sort(), ['000000', 'aaaaaa'], 'bottom lines of the cursor cell');
  assertEqual([...top], ['000000'], 'upper part of the cursor cell');
  await pressAndRead(page, 'p', 1);  // a frame with the cursor hidden
  const hidden = await sampleOver(400, () => shownAt(page, 20, 10, 0.5, 14 / 16));
  assertEqual([...hidden], ['000000'], 'the cell once the cursor is hidden');
}]);

cases.push(['line characters join across cells at any size', async (ctx) => {
  for (const viewport of [{ width: 1024, height: 800 }, { width: 700, height: 500 }, { width: 1913, height: 1077 }]) {
    const page = await openProbe(ctx, viewport);
    await countFrames(page);
    await pressAndRead(page, 'p', 1);
    // Row 19 holds ├─┼ (0xC3 0xC4 0xC5) at columns 0x13-0x15: one line through all three.
    const gaps = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const cw = canvas.width / 80, ch = canvas.height / 25;
      const y0 = 19 * ch, ctx2 = canvas.getContext('2d');
      const from = Math.round(0x13 * cw + cw / 2), to = Math.round(0x15 * cw + cw / 2);
      // The lit pixel rows of the middle column of ─, then every column must be lit there.
      const column = ctx2.getImageData(Math.round(0x14 * cw + cw / 2), y0, 1, ch).data;
      const lit = [];
      for (let y = 0; y < ch; y += 1) if (column[4 * y] > 0x80) lit.push(y);
      if (!lit.length) return -1;
      const line = ctx2.getImageData(from, y0 + lit[0], to - from, 1).data;
      let dark = 0;
      for (let x = 0; x < to - from; x += 1) if (line[4 * x] < 0x80) dark += 1;
      return dark;
    });
    assertEqual(gaps, 0, `dark pixels along ┼─├ at ${viewport.width}x${viewport.height}`);
    await page.close();
  }
}]);

// Window sizes in CSS pixels and device pixel ratios the screen is tried at: desktops where
// whole device pixels fill most of the window, and phones and laptops where they would not.
const SIZES = [
  [1600, 600, 1], [500, 900, 1], [1913, 1077, 1], [2600, 2100, 1], [1000, 700, 1.25],
  [1300, 900, 1.5], [800, 600, 2], [700, 460, 3], [1024, 800, 1],
];
// Portrait and landscape phones, laptops and a zoomed-out desktop, at the ratios they come
// with, where a canvas size off the layout grid would be resampled.
const PHONES_AND_LAPTOPS = [
  [390, 844, 3], [412, 915, 2.625], [1463, 822, 1.75], [1745, 982, 1.1], [1366, 768, 1],
  [2133, 1100, 0.9], [844, 390, 3],
];

async function openProbeAt(ctx, [width, height, ratio]) {
  const context = await ctx.browser.newContext({ viewport: { width, height }, deviceScaleFactor: ratio });
  const page = await openProbe({ ...ctx, browserContext: context });
  return { page, context };
}

// Where the canvas is and how it is drawn, in device pixels; the screen's own part of it.
function screenBox(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen'), r = canvas.getBoundingClientRect();
    const box = canvas.parentElement, ratio = window.devicePixelRatio, screen = window.probe.kavrinDevice.screen;
    return { w: canvas.width, h: canvas.height, left: r.left * ratio, top: r.top * ratio,
             shownW: r.width * ratio, shownH: r.height * ratio, ratio, cssW: r.width,
             roomW: Math.floor(box.clientWidth * ratio), roomH: Math.floor(box.clientHeight * ratio),
             scale: screen.scale(), size: screen.size(), rendering: getComputedStyle(canvas).imageRendering };
  });
}

const near = (a, b) => Math.abs(a - b) < 0.01;

// What is wrong with the screen's size and place at one window size, as sentences.
function sizeFaults(b, at) {
  const wrong = [], { x, y } = b.scale;
  const fits = (sx, sy) => 640 * sx <= b.roomW && 400 * sy <= b.roomH;
  const whole = Number.isInteger(x) && Number.isInteger(y);
  if (b.size.width !== Math.ceil(640 * x - 1e-9) || b.size.height !== Math.ceil(400 * y - 1e-9)) {
    wrong.push(`${at}: screen ${b.size.width}x${b.size.height} at scale ${x}x${y}`);
  }
  if (b.w < b.size.width || b.h < b.size.height) wrong.push(`${at}: canvas ${b.w}x${b.h} smaller than the screen`);
  // Square glyph pixels, or up to the 5:6 of the VGA's on a 4:3 monitor.
  if (y < x - 1e-9 || y > (x * 6) / 5 + 1e-9) wrong.push(`${at}: glyph pixels ${x}x${y}`);
  if (x > 1 && !fits(x, y)) wrong.push(`${at}: ${b.size.width}x${b.size.height} does not fit ${b.roomW}x${b.roomH}`);
  const wholeWouldFill = (s) => 640 * s >= 0.7 * b.roomW || 400 * s >= 0.7 * b.roomH;
  if (whole) {
    if (fits(x + 1, x + 1)) wrong.push(`${at}: scale ${x + 1} would fit ${b.roomW}x${b.roomH}`);
    if (y + 1 <= (x * 6) / 5 && fits(x, y + 1)) wrong.push(`${at}: ${x}x${y + 1} would fit`);
    if (fits(1, 1) && !wholeWouldFill(y)) wrong.push(`${at}: whole scale ${x}x${y} leaves most of ${b.roomW}x${b.roomH} empty`);
  } else {
    const best = Math.max(1, Math.min(Math.floor(b.roomW / 640), Math.floor(b.roomH / 400)));
    if (wholeWouldFill(best)) wrong.push(`${at}: fractional ${x} where whole ${best} fills enough`);
    // Across the width or down the height, to within the layout step.
    if (b.size.width < b.roomW - 21 && b.size.height < b.roomH - 21) {
      wrong.push(`${at}: fractional ${x}x${y} fills neither ${b.roomW} nor ${b.roomH}`);
    }
  }
  // Shown one to one, on whole device pixels, centred where there is room.
  if (!near(b.shownW, b.w) || !near(b.shownH, b.h)) wrong.push(`${at}: ${b.w}x${b.h} shown as ${b.shownW}x${b.shownH}`);
  if (!near(b.left, Math.round(b.left)) || !near(b.top, Math.round(b.top))) wrong.push(`${at}: placed at ${b.left},${b.top}`);
  if (Math.abs(2 * b.left + b.w - Math.max(b.roomW, b.w)) > 42) wrong.push(`${at}: not centred across, left ${b.left}`);
  if (Math.abs(2 * b.top + b.h - Math.max(b.roomH, b.h)) > 42) wrong.push(`${at}: not centred down, top ${b.top}`);
  if (b.rendering !== 'pixelated') wrong.push(`${at}: image-rendering ${b.rendering}`);
  return wrong;
}

cases.push(['the screen is the largest that whole device pixels allow, or fills the window where they would leave it mostly empty', async (ctx) => {
  const wrong = [];
  for (const size of [...SIZES, ...PHONES_AND_LAPTOPS]) {
    const { page, context } = await openProbeAt(ctx, size);
    try {
      const b = await screenBox(page);
      wrong.push(...sizeFaults(b, size.join('x')));
      // A phone held upright shows the screen across its width.
      if (size.join('x') === '390x844x3' && b.size.width / b.ratio < 0.95 * 390) {
        wrong.push(`390x844x3: the screen is ${b.size.width / b.ratio} CSS px wide`);
      }
    } finally {
      await context.close();
    }
  }
  assertEqual(wrong, [], 'screen sizes');
}]);

// The canvas's pixels in the page and where they reached the screen in a screenshot: the
// number of device pixels that differ, and the first of them.
async function shotDifferences(page) {
  const drawn = await page.evaluate(() => {
    const canvas = document.getElementById('screen'), r = canvas.getBoundingClientRect();
    return { w: canvas.width, h: canvas.height, left: Math.round(r.left * devicePixelRatio),
             top: Math.round(r.top * devicePixelRatio), png: canvas.toDataURL('image/png').split(',')[1] };
  });
  drawn.pixels = decodePng(Buffer.from(drawn.png, 'base64')).pixels;
  const shot = decodePng(await page.screenshot({ type: 'png' }));
  let differ = 0, first = '';
  for (let y = 0; y < drawn.h; y += 1) {
    for (let x = 0; x < drawn.w; x += 1) {
      const i = 4 * (y * drawn.w + x), j = 4 * ((drawn.top + y) * shot.width + drawn.left + x);
      if (drawn.pixels[i] !== shot.pixels[j] || drawn.pixels[i + 1] !== shot.pixels[j + 1] ||
          drawn.pixels[i + 2] !== shot.pixels[j + 2]) {
        differ += 1;
        if (!first) first = ` first at ${x},${y}`;
      }
    }
  }
  return { differ, of: drawn.w * drawn.h, first };
}

cases.push(["a screenshot holds the canvas's own pixels, at the ratios of phones and laptops", async (ctx) => {
  const wrong = [];
  for (const size of PHONES_AND_LAPTOPS) {
    const { page, context } = await openProbeAt(ctx, size);
    try {
      await countFrames(page);
      await pressAndRead(page, 'g', 1);
      const seen = await shotDifferences(page);
      if (seen.differ) wrong.push(`${size.join('x')}: ${seen.differ} of ${seen.of} pixels differ,${seen.first}`);
    } finally {
      await context.close();
    }
  }
  assertEqual(wrong, [], 'screenshots that are not the canvas');
}]);

// Code page 437 as the page maps it, read from the device's own table.
function cp437CodePoints() {
  const source = fs.readFileSync(new URL('../../src/browser/cp437.js', import.meta.url), 'utf8');
  const table = new Function(`${source}; return kavrinCp437;`)();
  return Array.from({ length: 256 }, (_, b) => table.glyph(b).codePointAt(0));
}

// The first few device pixels of the glyph table (rows 2-17, yellow on blue) that differ on
// the screen from the font's own bitmaps.
function glyphMismatches(shot, box, glyphs) {
  const { x: sx, y: sy } = box.scale;
  const want = (on) => (on ? [0xff, 0xff, 0x55] : [0x00, 0x00, 0xaa]);
  const left = Math.round(box.left), top = Math.round(box.top);
  const out = [];
  // Device pixel d of the screen shows glyph pixel floor(d / scale), as a whole block or by
  // nearest neighbour.
  const start = (g, s) => Math.ceil(g * s - 1e-9);
  for (let b = 0; b < 256 && out.length < 5; b += 1) {
    const gx0 = (b % 16) * 8, gy0 = (2 + (b >> 4)) * 16;
    for (let py = start(gy0, sy); py < start(gy0 + 16, sy) && out.length < 5; py += 1) {
      for (let px = start(gx0, sx); px < start(gx0 + 8, sx); px += 1) {
        const gx = Math.floor(px / sx + 1e-9) - gx0, gy = Math.floor(py / sy + 1e-9) - gy0;
        const on = (glyphs[b][gy] & (0x80 >> gx)) !== 0;
        const i = 4 * ((top + py) * shot.width + left + px);
        const got = [shot.pixels[i], shot.pixels[i + 1], shot.pixels[i + 2]];
        if (got.join() !== want(on).join()) {
          out.push(`byte ${b} pixel ${px},${py}: ${got} for ${on ? 'ink' : 'paper'}`);
          break;
        }
      }
    }
  }
  return out;
}

// The site's copy of the font as the browser itself renders it: each of its pixels is one
// canvas pixel at 16 px, and half coverage tells ink from paper. Rows of bitmasks per byte.
function browserGlyphs(page, codePoints) {
  return page.evaluate(async (points) => {
    const face = new FontFace('reference-pc-font', 'url(/font/Px_IBM_VGA8.ttf)');
    document.fonts.add(face);
    await face.load();
    const canvas = new OffscreenCanvas(8, 16), g = canvas.getContext('2d', { willReadFrequently: true });
    g.font = '16px reference-pc-font';
    return points.map((point) => {
      g.clearRect(0, 0, 8, 16);
      g.fillStyle = '#fff';
      g.fillText(String.fromCodePoint(point), 0, 12);
      const alpha = g.getImageData(0, 0, 8, 16).data, rows = [];
      for (let y = 0; y < 16; y += 1) {
        let bits = 0;
        for (let x = 0; x < 8; x += 1) if (alpha[4 * (8 * y + x) + 3] >= 128) bits |= 0x80 >> x;
        rows.push(bits);
      }
      return rows;
    });
  }, codePoints);
}

cases.push(['every glyph of the PC font reaches the screen pixel for pixel, at any size and pixel ratio', async (ctx) => {
  const reference = await openProbe(ctx);
  const glyphs = await browserGlyphs(reference, cp437CodePoints());
  assert(glyphs[0x41].some((row) => row !== 0) && glyphs[0xdb].every((row) => row === 0xff),
         `the reference glyphs are not the face's: A ${glyphs[0x41]}, full block ${glyphs[0xdb]}`);
  await reference.close();
  const wrong = [];
  for (const size of [...SIZES, ...PHONES_AND_LAPTOPS.slice(0, 2)].filter(([w, h]) => w * h < 3e6)) {
    const { page, context } = await openProbeAt(ctx, size);
    try {
      await countFrames(page);
      await pressAndRead(page, 'g', 1);
      const box = await screenBox(page);
      const shot = decodePng(await page.screenshot({ type: 'png' }));
      for (const miss of glyphMismatches(shot, box, glyphs)) wrong.push(`${size.join('x')}: ${miss}`);
    } finally {
      await context.close();
    }
  }
  assertEqual(wrong, [], 'glyph pixels that differ from the font');
}]);

// Playwright key name, and the PC key characters the program must read for it: the keys the
// program acts on.
const KEY_TABLE = [
  ['ArrowUp', [0, 72]], ['ArrowDown', [0, 80]], ['ArrowLeft', [0, 75]], ['ArrowRight', [0, 77]],
  ['Shift+ArrowUp', [0, 72]], ['Home', [0, 71]], ['End', [0, 79]], ['PageUp', [0, 73]],
  ['PageDown', [0, 81]], ['Insert', [0, 82]], ['Delete', [0, 83]],
  ['Control+ArrowLeft', [0, 115]], ['Control+ArrowRight', [0, 116]], ['Control+ArrowUp', [0, 141]],
  ['Control+ArrowDown', [0, 145]], ['Control+Home', [0, 119]], ['Control+End', [0, 117]],
  ['Control+Delete', [0, 147]], ['F10', [0, 68]],
  ['Enter', [13]], ['Escape', [27]], ['Alt+Escape', [0, 1]],
  ['Backspace', [8]], ['Control+Backspace', [127]], ['Control+KeyE', [5]], ['Control+KeyX', [24]],
  ['Control+KeyS', [19]], ['Control+KeyD', [4]], ['Control+KeyZ', [26]],
  ['a', [97]], ['Shift+KeyA', [65]], ['7', [55]], ['Space', [32]], ['Shift+Digit1', [33]],
];

// Keys the browser keeps: its reload, tools, fullscreen, address bar, history, tabs, zoom,
// printing, help, and Tab for moving the focus.
const BROWSER_KEYS = [
  'F5', 'Control+KeyR', 'Control+Shift+KeyR', 'F11', 'F12', 'Control+Shift+KeyI',
  'Control+Shift+KeyJ', 'Control+Shift+KeyC', 'Control+KeyL', 'Alt+KeyD', 'Alt+ArrowLeft',
  'Alt+ArrowRight', 'Control+KeyT', 'Control+KeyW', 'Control+KeyN', 'Control+Tab',
  'Control+PageUp', 'Control+PageDown', 'Control+Equal', 'Control+Minus', 'Control+Digit0',
  'Control+KeyP', 'F1', 'Tab', 'Shift+Tab', 'Control+KeyC', 'Alt+KeyF', 'Meta+KeyR',
];

// Keys of other layouts, sent as the browser reports them: what they type, where they sit,
// and the modifiers (1 Alt, 2 Ctrl, 8 Shift).
const LAYOUT_TABLE = [
  [{ key: 'é', code: 'Digit2' }, [130]],                    // French
  [{ key: '£', code: 'Digit3', modifiers: 8 }, [156]],      // British
  [{ key: '@', code: 'KeyQ', modifiers: 3 }, [64]],         // German AltGr
  [{ key: '€', code: 'KeyE', modifiers: 3 }, []],           // not in code page 437: nothing
  [{ key: 'в', code: 'KeyD', modifiers: 2 }, [4]],          // Russian Ctrl+D
  [{ key: 'ф', code: 'KeyA', modifiers: 1 }, []],           // Russian Alt+A: the browser's
];

cases.push(['key presses give the PC key characters', async (ctx) => {
  const page = await openProbe(ctx);
  await countFrames(page);
  const wrong = [];
  for (const [key, expected] of KEY_TABLE) {
    const got = await pressAndRead(page, key, expected.length);
    if (JSON.stringify(got) !== JSON.stringify(expected)) wrong.push(`${key}: expected ${expected}, got ${got}`);
  }
  assertEqual(wrong, [], 'keys read wrongly');
}]);

cases.push(['keys of other layouts give what they type, or where they sit with Ctrl and Alt', async (ctx) => {
  const page = await openProbe(ctx);
  await countFrames(page);
  const cdp = await ctx.browserContext.newCDPSession(page);
  const wrong = [];
  for (const [event, expected] of LAYOUT_TABLE) {
    const before = await page.evaluate(() => window.probe.kavrinOnFrameCount || 0);
    const text = event.modifiers & 2 ? '' : event.key;
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text, ...event });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
    await page.keyboard.press('F10');  // a marker after each key
    await waitInPage(page, (n) => (window.probe.kavrinOnFrameCount || 0) >= n, before + expected.length + 2,
                     `no frame after ${event.key}`);
    const keys = await keysShown(page);
    const got = keys.slice(keys.length - 2 - expected.length, keys.length - 2);
    if (JSON.stringify(got) !== JSON.stringify(expected)) wrong.push(`${JSON.stringify(event)}: expected ${expected}, got ${got}`);
  }
  assertEqual(wrong, [], 'keys read wrongly');
}]);

cases.push(['the keys the program acts on are taken from the browser, and only those', async (ctx) => {
  const page = await openProbe(ctx);
  await countFrames(page);
  await page.evaluate(() => {
    window.prevented = [];
    window.addEventListener('keydown', (e) => {
      if (!['Control', 'Alt', 'Meta', 'Shift'].includes(e.key)) window.prevented.push(e.defaultPrevented);
    });
  });
  const taken = KEY_TABLE.map(([key]) => key);
  for (const key of [...taken, 'a', ...BROWSER_KEYS]) await page.keyboard.press(key);
  await pressAndRead(page, 'F10', 2);
  const prevented = await page.evaluate(() => window.prevented);
  const wrong = [...taken, 'a', ...BROWSER_KEYS, 'F10']
    .map((key, i) => [key, prevented[i], i < taken.length + 1 || key === 'F10'])
    .filter(([, got, want]) => got !== want).map(([key, got]) => `${key}: default ${got ? '' : 'not '}prevented`);
  assertEqual(wrong, [], 'keys taken or left wrongly');
  // Nothing of the browser's keys reached the program: after the "a", the marker.
  const keys = await keysShown(page);
  assertEqual(keys.slice(-3), [97, 0, 68], 'the last keys the program read');
}]);

cases.push(['tones sound at the PC timer pitch, end to end, and take their time', async (ctx) => {
  const page = await openProbe(ctx);
  await countFrames(page);
  await pressAndRead(page, 'x', 1);  // the first key lets the page make sound
  const t0 = Date.now();
  await pressAndRead(page, 't', 1);
  await pressAndRead(page, 'y', 1);  // read only after the tones have played
  const waited = Date.now() - t0;
  const log = await page.evaluate(() => window.probe.kavrinDevice.speaker.log());
  assertEqual(log.map((t) => [t.duration, t.frequency]),
              [[10, 440], [10, 660], [10, 880], [3, 1000], [0, 1000], [10, 440]], 'tones played');
  assertEqual(log.map((t) => t.heard), [true, true, true, true, false, true], 'tones heard');
  for (const t of log) {
    const expected = 1193182 / Math.floor(1331000 / t.frequency);
    assert(Math.abs(t.pitch - expected) < 1e-9, `pitch of ${t.frequency} Hz is ${t.pitch}, not ${expected}`);
  }
  // A tick takes its own 3 ms, not its nominal 30: the tone after it starts 3 ms on.
  const ownLength = (t) => (t.duration === 0 ? 0 : t.duration < 5 ? 0.003 : t.duration / 100);
  for (let i = 1; i < log.length; i += 1) {
    const gap = log[i].start - (log[i - 1].start + ownLength(log[i - 1]));
    assert(Math.abs(gap) < 1e-6, `a gap of ${gap} s before tone ${i}`);
  }
  assert(waited >= 403, `the tones took ${waited} ms, less than their 403 ms`);
}]);

export default { name: 'device', cases };
