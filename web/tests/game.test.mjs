// The whole game in the page: menu, puzzle, colour setup, storage across visits, and the
// report for a bad stored settings file.
import { assert, assertEqual, waitInPage } from './harness.mjs';

export async function openGame({ browserContext, base }) {
  const page = await browserContext.newPage();
  await page.goto(`${base}/`);
  await menuShown(page);
  return page;
}

export function menuShown(page) {
  return waitInPage(page, () => window.kavrin && window.kavrin.screenText(9, 33, 15) === 'Work the Puzzle',
                    null, 'the main menu did not appear');
}

const text = (page, row, col, length) =>
  page.evaluate(([r, c, n]) => window.kavrin.screenText(r, c, n), [row, col, length]);
const attr = (page, row, col) => page.evaluate(([r, c]) => window.kavrin.cellAttr(r, c), [row, col]);

// The middle row of each board cell, left to right, top to bottom ("  " for the empty cell).
async function board(page) {
  return page.evaluate(() => {
    const labels = [];
    for (let r = 0; r < 4; r += 1) {
      for (let c = 0; c < 4; c += 1) labels.push(window.kavrin.screenText(7 + 3 * r, 31 + 5 * c, 2));
    }
    return labels;
  });
}

const START_BOARD = [' 2', ' 1', ' 3', ' 4', ' 5', ' 6', ' 7', ' 8',
                     ' 9', '10', '11', '12', '13', '15', '14', '  '];

export async function dealStartBoard(page) {
  await page.keyboard.press('w');
  await waitInPage(page, () => window.kavrin.screenText(16, 41, 2) === '14' &&
                               window.kavrin.screenText(13, 46, 2) === '12',
                   null, 'the start board was not dealt');
}

// From the menu, after a board was dealt: the colour setup on its first step.
export async function startColourSetup(page) {
  await page.keyboard.press('m');
  await menuShown(page);
  await page.keyboard.press('c');
  await waitForFirstColourStep(page);
}

async function waitForFirstColourStep(page) {
  await waitInPage(page, () => window.kavrin.screenText(8, 35, 34) === 'Select color for screen background',
                   null, 'the colour setup did not start');
}

// Sets the screen background with the first step of the colour setup and keeps the other six.
export async function colourSetupWithBackground(page, rightPresses) {
  await page.keyboard.press('c');
  await waitForFirstColourStep(page);
  for (let i = 0; i < rightPresses; i += 1) await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  for (let step = 2; step <= 7; step += 1) {
    await waitInPage(page, () => /^Select color for/.test(window.kavrin.screenText(21, 33, 16)), null,
                     `colour setup step ${step} did not show`);
    await page.keyboard.press('Escape');
  }
  await menuShown(page);
}

export async function quit(page) {
  await page.keyboard.press('q');
  await waitInPage(page, () => window.kavrin.state === 'ended', null, 'the program did not end');
}

const menu = { name: 'menu', cases: [] };
const puzzle = { name: 'puzzle', cases: [] };
const settings = { name: 'settings', cases: [] };
const sound = { name: 'sound', cases: [] };

sound.cases.push(['the sound setup plays its sweep heard and without gaps, then leaves on Enter', async (ctx) => {
  const page = await openGame(ctx);
  await page.keyboard.press('s');  // this first key also lets the page make sound
  await waitInPage(page, () => window.kavrin.screenText(13, 0, 37) === "  'Enter' alone to leave unchanged:  ",
                   null, 'the sound setup did not ask for a value', 20000);
  const tones = await page.evaluate(() => window.kavrin.tones());
  assert(tones.length >= 29, `only ${tones.length} tones in the sweep`);
  assert(tones.every((t) => t.heard), 'tones of the sweep were not heard');
  const gaps = [];
  for (let i = 1; i < tones.length; i += 1) {
    const gap = tones[i].start - (tones[i - 1].start + tones[i - 1].seconds);
    if (Math.abs(gap) > 1e-6) gaps.push([i, gap]);
  }
  assertEqual(gaps, [], 'gaps in the sweep (tone, seconds)');
  await page.keyboard.press('Enter');
  await menuShown(page);
}]);

menu.cases.push(['the main menu stands at row 8, column 32 in its default colours', async (ctx) => {
  const page = await openGame(ctx);
  assertEqual(await text(page, 8, 32, 19), '┌──KAVRIN v.2.0───┐', 'top of the menu frame');
  assertEqual(await text(page, 15, 32, 19), '└─────────────────┘', 'bottom of the menu frame');
  const items = [];
  for (let r = 9; r <= 14; r += 1) items.push(await text(page, r, 33, 17));
  assertEqual(items, ['Work the Puzzle  ', 'Color Setup      ', 'Sound Setup      ', 'Program info     ',
                      'Money matters    ', 'Quit, for now....'], 'menu items');
  assertEqual(await attr(page, 8, 32), 0x07, 'frame colour');
  assertEqual(await attr(page, 9, 33), 0x07, 'highlighted first item');
  assertEqual(await attr(page, 10, 33), 0x70, 'other items');
  assertEqual(await attr(page, 0, 0), 0x07, 'screen background');
}]);

menu.cases.push(['arrow keys move the bar and stop at the ends', async (ctx) => {
  const page = await openGame(ctx);
  const bar = () => page.evaluate(() => {
    for (let r = 9; r <= 14; r += 1) if (window.kavrin.cellAttr(r, 33) === 0x07) return r - 9;
    return -1;
  });
  const steps = [['ArrowDown', 1], ['ArrowDown', 2], ['ArrowUp', 1], ['End', 5], ['ArrowDown', 5],
                 ['Home', 0], ['ArrowUp', 0], ['PageDown', 5]];
  for (const [key, line] of steps) {
    await page.keyboard.press(key);
    await waitInPage(page, (l) => window.kavrin.cellAttr(9 + l, 33) === 0x07, line, `bar after ${key}`);
    assertEqual(await bar(), line, `bar after ${key}`);
  }
}]);

puzzle.cases.push(['"Work the Puzzle" deals the start board, with clicks once a key was pressed', async (ctx) => {
  const page = await openGame(ctx);
  await dealStartBoard(page);
  assertEqual(await board(page), START_BOARD, 'start board');
  assertEqual(await text(page, 0, 0, 8), 'M = menu', 'legend at the top left');
  assertEqual(await text(page, 24, 60, 19), 'X = expert scramble', 'legend at the bottom right');
  const tones = await page.evaluate(() => window.kavrin.tones());
  assert(tones.length >= 15 && tones.every((t) => t.heard), `dealing clicks: ${JSON.stringify(tones.slice(0, 3))}`);
}]);

puzzle.cases.push(['an arrow slides a tile, and M and back keep the board', async (ctx) => {
  const page = await openGame(ctx);
  await dealStartBoard(page);
  await page.keyboard.press('ArrowDown');  // tile 12 slides down into the empty corner
  const moved = START_BOARD.slice();
  moved[15] = '12';
  moved[11] = '  ';
  await waitInPage(page, () => window.kavrin.screenText(16, 46, 2) === '12', null, 'tile 12 did not move');
  assertEqual(await board(page), moved, 'board after Down');
  await page.keyboard.press('ArrowRight');  // tile 11 slides right
  moved[11] = '11';
  moved[10] = '  ';
  await waitInPage(page, () => window.kavrin.screenText(13, 46, 2) === '11', null, 'tile 11 did not move');
  await page.keyboard.press('m');
  await menuShown(page);
  await page.keyboard.press('w');
  await waitInPage(page, () => window.kavrin.screenText(0, 0, 8) === 'M = menu', null, 'the puzzle did not come back');
  await waitInPage(page, () => window.kavrin.screenText(13, 46, 2) === '11', null, 'the board did not come back');
  assertEqual(await board(page), moved, 'board after M and back');
}]);

settings.cases.push(['the colour setup shows a new screen colour while it is chosen', async (ctx) => {
  const page = await openGame(ctx);
  await dealStartBoard(page);
  await startColourSetup(page);
  await page.keyboard.press('ArrowRight');
  await waitInPage(page, () => window.kavrin.cellAttr(0, 79) === 0x17, null,
                   'the screen did not turn blue while choosing');
  await page.keyboard.press('ArrowRight');
  await waitInPage(page, () => window.kavrin.cellAttr(24, 79) === 0x27, null,
                   'the screen did not turn green while choosing');
}]);

settings.cases.push(['colours chosen before quitting are back after a reload', async (ctx) => {
  const page = await openGame(ctx);
  await dealStartBoard(page);
  await page.keyboard.press('m');
  await menuShown(page);
  await colourSetupWithBackground(page, 1);
  await quit(page);
  assertEqual(await page.locator('#message').textContent(), 'The program has ended.', 'page after quit');
  assert(await page.locator('#again').isVisible(), 'no offer to start again');
  await page.reload();
  await menuShown(page);
  assertEqual(await attr(page, 24, 79), 0x17, 'screen colour after the reload');
  await page.keyboard.press('q');
  await waitInPage(page, () => window.kavrin.state === 'ended', null, 'the second run did not end');
  await page.locator('#again').click();
  await menuShown(page);
  assertEqual(await attr(page, 0, 0), 0x17, 'screen colour after starting again');
}]);

// Replaces the stored settings file in the browser's storage with these bytes.
async function storeSettings(page, content) {
  await page.evaluate((bytes) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/kavrin');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const store = open.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
      const key = '/kavrin/tiles.sys';
      const get = store.get(key);
      get.onsuccess = () => {
        const entry = get.result;
        if (!entry) { reject(new Error('no stored tiles.sys')); return; }
        entry.contents = new TextEncoder().encode(bytes);
        entry.timestamp = new Date();
        store.put(entry, key).onsuccess = () => { open.result.close(); resolve(); };
      };
    };
  }), content);
}

settings.cases.push(['a malformed stored tiles.sys stops with the report in the page', async (ctx) => {
  const page = await openGame(ctx);
  await quit(page);
  await storeSettings(page, 'duration(5)\ncolors(bkgrd,7\n');
  await page.reload();
  await waitInPage(page, () => window.kavrin.state === 'stopped', null, 'the program did not stop');
  const report = await page.locator('#report').textContent();
  assert(/^tiles\.sys:2:\d+: error: \S/.test(report) && !report.includes('\n'),
         `report: ${JSON.stringify(report)}`);
  assertEqual(await page.locator('#message').textContent(), 'The program has stopped.', 'page message');
  // The page can start afresh without the bad file, and the next quit stores a good one.
  await page.locator('#forget').click();
  await menuShown(page);
  await quit(page);
  await page.reload();
  await menuShown(page);
}]);

settings.cases.push(['keys after the end go to the browser again', async (ctx) => {
  const page = await openGame(ctx);
  await quit(page);
  await page.evaluate(() => {
    window.keysAfterEnd = [];
    window.addEventListener('keydown', (e) => setTimeout(() => window.keysAfterEnd.push(e.defaultPrevented)));
  });
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('q');
  const seen = await waitInPage(page, () => window.keysAfterEnd.length === 2 && window.keysAfterEnd, null,
                                'the keys did not arrive');
  assertEqual(seen, [false, false], 'keys held back after the end');
}]);

// Ways a browser refuses storage: no IndexedDB at all, or one that will not open (as in
// some private windows).
const NO_STORAGE = [
  ['no IndexedDB', () => Object.defineProperty(window, 'indexedDB', { get: () => undefined })],
  ['IndexedDB that will not open', () => {
    IDBFactory.prototype.open = () => { throw new DOMException('refused', 'InvalidStateError'); };
  }],
];

settings.cases.push(['without browser storage the game runs and the end says nothing was kept', async (ctx) => {
  for (const [how, refuse] of NO_STORAGE) {
    const page = await ctx.browserContext.newPage();
    await page.addInitScript(refuse);
    await page.goto(`${ctx.base}/`);
    await menuShown(page);
    await quit(page);
    assertEqual(await page.locator('#message').textContent(),
                'The program has ended, but its settings were not kept.', `page after quit with ${how}`);
    const report = await page.locator('#report').textContent();
    assert(/^tiles\.sys: error: the browser did not store it: \S/.test(report),
           `report with ${how}: ${JSON.stringify(report)}`);
    await page.close();
  }
}]);

export default [menu, puzzle, sound, settings];
