// Pointer presses in the page: mouse clicks and taps become presses on the cell they hit, at
// any size the screen is drawn; a touch device gets the strip of keys a tap cannot give.
import { assert, assertEqual, waitInPage } from './harness.mjs';

const FIRST_POINTER_CODE = 0x100;
const pressCode = (row, col) => FIRST_POINTER_CODE + 80 * row + col;

// Where a point of a cell is on the page, in CSS pixels; fx, fy the fraction across the cell.
function cellPoint(page, row, col, fx = 0.5, fy = 0.5) {
  return page.evaluate(([r, c, x, y]) => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return { x: box.left + ((c + x) * box.width) / 80, y: box.top + ((r + y) * box.height) / 25 };
  }, [row, col, fx, fy]);
}

async function clickCell(page, row, col, options = {}) {
  const at = await cellPoint(page, row, col, options.fx, options.fy);
  await page.mouse.click(at.x, at.y, { button: options.button || 'left' });
}

async function tapCell(page, row, col) {
  const at = await cellPoint(page, row, col);
  await page.touchscreen.tap(at.x, at.y);
}

function rect(page, selector) {
  return page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  }, selector);
}

// --- the device alone, through the probe -----------------------------------------------------

async function openProbe(browserContext, base) {
  const page = await browserContext.newPage();
  await page.goto(`${base}/probe/`);
  await waitInPage(page, () => window.probe.kavrinDevice && window.probe.kavrinDevice.screen &&
                               window.probe.kavrinDevice.screen.text(0).startsWith('keys:'),
                   null, 'the probe did not show its first frame');
  await page.evaluate(() => {
    window.probe.kavrinOnFrame = () => { window.probe.frames = (window.probe.frames || 0) + 1; };
  });
  return page;
}

// What the probe has read, as the numbers it shows on row 0 (the last twelve).
function keysShown(page) {
  return page.evaluate(() => window.probe.kavrinDevice.screen.text(0).trim().split(' ').slice(1).map(Number));
}

async function frameAfter(page, action, what) {
  const before = await page.evaluate(() => window.probe.frames || 0);
  await action();
  await waitInPage(page, (n) => (window.probe.frames || 0) > n, before, `no frame after ${what}`);
}

const device = { name: 'pointer device', cases: [] };

// Sizes that scale the screen by different whole and fractional factors of CSS pixels.
const SIZES = [
  { viewport: { width: 1024, height: 800 }, deviceScaleFactor: 1 },
  { viewport: { width: 700, height: 480 }, deviceScaleFactor: 1 },
  { viewport: { width: 900, height: 700 }, deviceScaleFactor: 1.5 },
  { viewport: { width: 500, height: 900 }, deviceScaleFactor: 3 },
];
const CELLS = [[0, 0], [24, 79], [12, 40], [3, 77], [21, 2]];

device.cases.push(['a click is a press on the cell under it, at every size of the screen', async (ctx) => {
  for (const size of SIZES) {
    const browserContext = await ctx.browser.newContext(size);
    const page = await openProbe(browserContext, ctx.base);
    for (const [row, col] of CELLS) {
      for (const f of [0.1, 0.9]) {
        await frameAfter(page, () => clickCell(page, row, col, { fx: f, fy: 1 - f }), `a click on ${row},${col}`);
        const keys = await keysShown(page);
        assertEqual(keys[keys.length - 1], pressCode(row, col),
                    `${JSON.stringify(size)}: a click at ${f} across ${row},${col}`);
      }
    }
    await browserContext.close();
  }
}]);

device.cases.push(['other buttons and clicks beside the screen press nothing', async (ctx) => {
  const page = await openProbe(ctx.browserContext, ctx.base);
  await frameAfter(page, () => clickCell(page, 12, 40), 'a first click');
  await clickCell(page, 12, 40, { button: 'right' });
  await clickCell(page, 12, 40, { button: 'middle' });
  const canvas = await rect(page, '#screen');
  await page.mouse.click(canvas.left / 2, canvas.top / 2);   // the black around the screen
  await page.mouse.click(canvas.right + 3, canvas.bottom + 3);
  await frameAfter(page, () => page.keyboard.press('a'), 'a key');
  const keys = await keysShown(page);
  assertEqual(keys.slice(-2), [pressCode(12, 40), 97], 'what was read');
}]);

// --- the game ----------------------------------------------------------------------------------

function menuShown(page) {
  return waitInPage(page, () => window.kavrin && window.kavrin.screenText(9, 33, 15) === 'Work the Puzzle',
                    null, 'the main menu did not appear');
}

// The bottom row of the board: the labels of cells 113-116.
function bottomRow(page) {
  return page.evaluate(() => [0, 1, 2, 3].map((c) => window.kavrin.screenText(16, 31 + 5 * c, 2)));
}

async function openGame(browserContext, base) {
  const page = await browserContext.newPage();
  await page.goto(`${base}/`);
  await menuShown(page);
  return page;
}

const dealt = (page) => waitInPage(page, () => window.kavrin.screenText(16, 41, 2) === '14' &&
                                               window.kavrin.screenText(13, 46, 2) === '12',
                                   null, 'the start board was not dealt');

const slid = (page) => waitInPage(page, () => window.kavrin.screenText(16, 31, 2) === '  ' &&
                                              window.kavrin.screenText(16, 46, 2) === '14',
                                  null, 'the bottom row did not slide');

const game = { name: 'pointer game', cases: [] };

game.cases.push(['a click chooses "Work the Puzzle" and one on tile 13 slides the row', async (ctx) => {
  const page = await openGame(ctx.browserContext, ctx.base);
  assert(!(await page.evaluate(() => window.kavrin.keyStrip.shown())), 'the key strip shows without a touch screen');
  await clickCell(page, 9, 40);
  await dealt(page);
  await waitInPage(page, () => window.kavrin.tones().length >= 30, null, 'the deal was not heard');
  const tonesBefore = (await page.evaluate(() => window.kavrin.tones())).length;
  await clickCell(page, 16, 32);
  await slid(page);
  assertEqual(await bottomRow(page), ['  ', '13', '15', '14'], 'the bottom row');
  await waitInPage(page, (n) => window.kavrin.tones().length >= n, tonesBefore + 6, 'the clicks were not heard');
  await page.waitForTimeout(200);
  const tones = (await page.evaluate(() => window.kavrin.tones())).length - tonesBefore;
  assertEqual(tones, 6, 'tones of the three moves');
  await clickCell(page, 0, 4);  // "M = menu"
  await menuShown(page);
}]);

const PHONE = { viewport: { width: 412, height: 780 }, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };
const PHONE_ON_ITS_SIDE = { ...PHONE, viewport: { width: 780, height: 412 } };

// Counts the mouse events and clicks that reach the page, to see that taps make none.
function countMouseEvents(page) {
  return page.evaluate(() => {
    window.mouseEvents = 0;
    for (const type of ['mousedown', 'mouseup', 'click']) {
      window.addEventListener(type, () => { window.mouseEvents += 1; }, true);
    }
  });
}

game.cases.push(['taps choose "Work the Puzzle" and slide a row, and nothing else comes of them', async (ctx) => {
  const browserContext = await ctx.browser.newContext(PHONE);
  const page = await openGame(browserContext, ctx.base);
  assert(await page.evaluate(() => window.kavrin.keyStrip.shown()), 'no key strip on a touch screen');
  const strip = await rect(page, '#key-strip'), screen = await rect(page, '#screen');
  const status = await rect(page, '#status');
  assert(strip.top >= screen.bottom, `the strip (${JSON.stringify(strip)}) covers the screen (${JSON.stringify(screen)})`);
  assert(strip.bottom <= status.top, `the status bar (${JSON.stringify(status)}) covers the strip`);
  assert(screen.left >= 0 && screen.right <= PHONE.viewport.width, 'the screen is not all on the page');
  await countMouseEvents(page);

  await tapCell(page, 9, 40);
  await dealt(page);
  await tapCell(page, 16, 32);
  await slid(page);
  assertEqual(await bottomRow(page), ['  ', '13', '15', '14'], 'the bottom row');
  // Two quick taps where a browser would zoom in.
  await tapCell(page, 10, 40);
  await tapCell(page, 10, 40);
  const page_state = await page.evaluate(() => ({ mouse: window.mouseEvents, scrollY: window.scrollY,
                                                  scale: window.visualViewport.scale }));
  assertEqual(page_state, { mouse: 0, scrollY: 0, scale: 1 }, 'mouse events, scrolling and zoom of the taps');
  await browserContext.close();
}]);

game.cases.push(["the strip's arrows, Esc, Enter, Backspace and keyboard work the menu and the sound setup", async (ctx) => {
  const browserContext = await ctx.browser.newContext(PHONE);
  const page = await openGame(browserContext, ctx.base);
  const prompt = "  'Enter' alone to leave unchanged:  ";
  const message = () => page.locator('#message').textContent();
  assertEqual(await message(), 'Sound starts with the first key or tap.', 'the hint before a tap');
  // The bar, down twice and up once, with the strip's arrows: "Color Setup".
  for (const key of ['0 80', '0 80', '0 72']) await page.tap(`#key-strip button[data-key="${key}"]`);
  await waitInPage(page, () => window.kavrin.cellAttr(10, 33) === 0x07, null, 'the arrows did not move the bar');
  assertEqual(await message(), '', 'the hint after a tap');
  const across = await page.evaluate(() => {
    const r = document.getElementById('key-strip').getBoundingClientRect();
    return [...document.querySelectorAll('#key-strip button')].every((b) => {
      const x = b.getBoundingClientRect();
      return x.left >= r.left && x.right <= r.right && x.width >= 40;
    });
  });
  assert(across, 'the strip\'s keys are not all on the phone, at least 40 px wide');
  await page.tap('#key-strip button[data-key="0 72"]');
  await tapCell(page, 11, 40);  // "Sound Setup"
  await waitInPage(page, (p) => window.kavrin.screenText(13, 0, 37) === p, prompt,
                   'the sound setup did not ask for a value', 20000);
  await page.tap('#key-strip-keyboard');
  assert(await page.evaluate(() => document.activeElement.id === 'key-strip-typing'), 'the system keyboard was not asked for');
  await page.keyboard.insertText('13');  // as a system keyboard types: text, no key events
  await waitInPage(page, () => window.kavrin.screenText(13, 37, 3) === '13 ', null, 'the digits were not typed');
  await page.tap('#key-strip button[data-key="8"]');
  await waitInPage(page, () => window.kavrin.screenText(13, 37, 3) === '1  ', null, 'Backspace did not erase');
  await page.keyboard.insertText('2');
  await page.tap('#key-strip button[data-key="13"]');
  await waitInPage(page, () => window.kavrin.screenText(12, 0, 28) === '  The current setting is 12.', null,
                   'Enter did not take the new value', 20000);
  assert(await page.evaluate(() => document.activeElement.id !== 'key-strip-typing'),
         'the typing field kept the focus (and the system keyboard) after the line');
  await waitInPage(page, (p) => window.kavrin.screenText(13, 0, 37) === p, prompt, 'no second pass', 20000);
  await page.tap('#key-strip button[data-key="27"]');
  await menuShown(page);
  assert(await page.evaluate(() => window.kavrin.keyStrip.shown()), 'the strip went away without a real key');
  await browserContext.close();
}]);

game.cases.push(['a key of a real keyboard hides the strip and the screen takes its room', async (ctx) => {
  const browserContext = await ctx.browser.newContext(PHONE_ON_ITS_SIDE);
  const page = await openGame(browserContext, ctx.base);
  assert(await page.evaluate(() => window.kavrin.keyStrip.shown()), 'no key strip on a touch screen');
  const before = await rect(page, '#display');
  await page.keyboard.press('ArrowDown');
  await waitInPage(page, () => window.kavrin.screenText(10, 33, 11) === 'Color Setup' &&
                               window.kavrin.cellAttr(10, 33) === 0x07, null, 'the key did not move the bar');
  assert(!(await page.evaluate(() => window.kavrin.keyStrip.shown())), 'the strip stays after a real key');
  const after = await rect(page, '#display'), screen = await rect(page, '#screen');
  assert(after.height > before.height, `the screen's room did not grow: ${before.height} to ${after.height}`);
  assert(screen.top >= after.top && screen.bottom <= after.bottom, 'the screen is not in its room');
  await tapCell(page, 12, 40);  // "Program info": taps still press
  await waitInPage(page, () => window.kavrin.screenText(9, 33, 15) !== 'Work the Puzzle', null, 'the tap did nothing');
  assert(!(await page.evaluate(() => window.kavrin.keyStrip.shown())), 'a tap brought the strip back');
  await browserContext.close();
}]);

export default [device, game];
