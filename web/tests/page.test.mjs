// The page around the program: a screen that stays where it is, a text copy of it in the
// accessibility tree, and an offline copy of the site that a new build replaces.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { assert, assertEqual, serve, waitInPage } from './harness.mjs';
import {
  colourSetupWithBackground, dealStartBoard, menuShown, openGame, quit, startColourSetup,
} from './game.test.mjs';

const message = (page) => page.locator('#message').textContent();

// Every place and size the canvas has had, looked at on every animation frame and every
// frame the program presents, from before the page's scripts run.
const WATCH_CANVAS = () => {
  window.canvasBoxes = new Set();
  const look = () => {
    const canvas = document.getElementById('screen');
    if (canvas && window.kavrin && window.kavrin.frames > 0) {
      const r = canvas.getBoundingClientRect();
      window.canvasBoxes.add([r.left, r.top, r.width, r.height].join(' '));
    }
  };
  const loop = () => { look(); requestAnimationFrame(loop); };
  requestAnimationFrame(loop);
  window.kavrinFrameWatchers = [look];
};

const steady = { name: 'page', cases: [] };
const leaving = { name: 'leaving', cases: [] };
const delivery = { name: 'delivery', cases: [] };
const access = { name: 'screen reader', cases: [] };
const offline = { name: 'offline', cases: [] };

steady.cases.push(['the screen does not move by a pixel while keys are pressed and messages change', async (ctx) => {
  const page = await ctx.browserContext.newPage();
  await page.addInitScript(WATCH_CANVAS);
  await page.goto(`${ctx.base}/`);
  await menuShown(page);
  const messages = [await message(page)];
  for (const key of ['ArrowDown', 'ArrowUp']) await page.keyboard.press(key);
  messages.push(await message(page));
  await dealStartBoard(page);
  for (const key of ['ArrowDown', 'ArrowRight', 'ArrowLeft', 'm']) await page.keyboard.press(key);
  await menuShown(page);
  await quit(page);
  messages.push(await message(page));
  await page.locator('#again').click();
  await menuShown(page);
  messages.push(await message(page));
  await page.waitForTimeout(100);
  assertEqual(messages, ['Sound starts with the first key or tap.', '', 'The program has ended.',
                         'Sound starts with the first key or tap.'], 'messages seen');
  const boxes = await page.evaluate(() => [...window.canvasBoxes]);
  assertEqual(boxes.length, 1, `places and sizes of the canvas (left top width height): ${boxes.join('; ')}`);
}]);

steady.cases.push(['the Full screen button takes the page to full screen and leaves the next Enter to the game', async (ctx) => {
  const page = await openGame(ctx);
  await page.locator('#fullscreen').click();
  await waitInPage(page, () => document.fullscreenElement === document.documentElement, null, 'not in full screen');
  await page.keyboard.press('Enter');  // "Work the Puzzle"
  await waitInPage(page, () => window.kavrin.screenText(16, 41, 2) === '14', null, 'Enter did not reach the game');
  assert(await page.evaluate(() => document.fullscreenElement !== null), 'Enter left full screen');
  await page.evaluate(() => document.exitFullscreen());
}]);

// The event listeners on the window, the document and the canvas, by type.
async function listeners(ctx, page) {
  const cdp = await ctx.browserContext.newCDPSession(page);
  const out = {};
  for (const expression of ['window', 'document', "document.getElementById('screen')"]) {
    const { result } = await cdp.send('Runtime.evaluate', { expression });
    const found = await cdp.send('DOMDebugger.getEventListeners', { objectId: result.objectId });
    out[expression] = found.listeners.map((l) => l.type).sort().join(' ');
  }
  await cdp.detach();
  return out;
}

steady.cases.push(['ten runs started again leave the event listeners as one did', async (ctx) => {
  const page = await openGame(ctx);
  const runAgain = async () => {
    await quit(page);
    await page.locator('#again').click();
    await menuShown(page);
    await waitInPage(page, () => window.kavrin.state === 'running', null, 'the program did not run again');
  };
  await runAgain();
  const first = await listeners(ctx, page);
  for (let i = 0; i < 9; i += 1) await runAgain();
  assertEqual(await listeners(ctx, page), first, 'listeners after ten runs');
}]);

// The page's accessibility tree as Chromium gives it to screen readers.
async function accessibilityTree(ctx, page) {
  const cdp = await ctx.browserContext.newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  return nodes.filter((n) => !n.ignored);
}

const textOf = (nodes) => nodes.filter((n) => n.role && n.role.value === 'StaticText')
  .map((n) => n.name.value);

access.cases.push(['the text copy reads the menu, the item the bar is on, the palette colour and the tiles, without lines', async (ctx) => {
  const page = await openGame(ctx);
  const menuTree = await accessibilityTree(ctx, page);
  const screen = menuTree.find((n) => n.role && n.role.value === 'image');
  assert(screen && /text screen/.test(screen.name.value), `no image of the screen: ${JSON.stringify(screen)}`);
  const menuText = textOf(menuTree);
  const items = ['Work the Puzzle', 'Color Setup', 'Sound Setup', 'Program info', 'Money matters',
                 'Quit, for now....'];
  const chosen = () => page.evaluate(() => [...document.getElementById('screen-text').children]
    .map((row) => row.textContent).filter((t) => t.includes('chosen')));
  assertEqual(items.map((item) => menuText.includes(item) || menuText.includes(`${item}, chosen`)),
              items.map(() => true), `menu items in ${JSON.stringify(menuText)}`);
  assertEqual(await chosen(), ['Work the Puzzle, chosen'], 'the item the bar is on');
  const live = menuTree.find((n) => (n.properties || []).some((p) => p.name === 'live' && p.value.value === 'polite') &&
                                    n.role.value !== 'status');
  assert(live, 'no polite live region for the screen');
  await page.keyboard.press('ArrowDown');
  await waitInPage(page, () => window.kavrin.cellAttr(10, 33) === 0x07, null, 'the bar did not move');
  assertEqual(await chosen(), ['Color Setup, chosen'], 'the item the bar is on after a move');

  // The palette's number, in words (the colour setup opens once a board was dealt).
  await dealStartBoard(page);
  await startColourSetup(page);
  await page.keyboard.press('ArrowRight');
  await waitInPage(page, () => document.getElementById('screen-text').children[4].textContent
    .startsWith('Color selection 23, light grey on blue'), null, 'the palette colour is not named');
  for (let step = 1; step <= 7; step += 1) await page.keyboard.press('Escape');
  await menuShown(page);

  await dealStartBoard(page);
  const boardText = textOf(await accessibilityTree(ctx, page)).join('\n');
  assert(!/[\u2500-\u259f]/.test(boardText), `lines and blocks are read: ${boardText}`);
  const numbers = boardText.split('\n').filter((t) => /^[\d ]+$/.test(t)).join(' ').split(' ').map(Number)
    .sort((a, b) => a - b);
  assertEqual(numbers, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15], 'tile numbers read');
}]);

access.cases.push(['the text copy is hidden from sight and changes at most once per presented frame', async (ctx) => {
  const page = await ctx.browserContext.newPage();
  await page.addInitScript(() => {
    window.copyChanges = 0;
    addEventListener('DOMContentLoaded', () => {
      new MutationObserver(() => { window.copyChanges += 1; })
        .observe(document.getElementById('screen-text'), { subtree: true, childList: true, characterData: true });
    });
  });
  await page.goto(`${ctx.base}/`);
  await menuShown(page);
  await dealStartBoard(page);
  await page.keyboard.press('ArrowDown');
  await waitInPage(page, () => /\b12$/.test(document.getElementById('screen-text').children[16].textContent),
                   null, 'the moved tile did not reach the copy');
  const seen = await page.evaluate(() => {
    const r = document.getElementById('screen-text').getBoundingClientRect();
    return { changes: window.copyChanges, frames: window.kavrin.frames, w: r.width, h: r.height,
             rows: document.getElementById('screen-text').children.length };
  });
  assert(seen.changes >= 3 && seen.changes <= seen.frames, `${seen.changes} changes of the copy for ${seen.frames} frames`);
  assert(seen.w <= 1 && seen.h <= 1, `the copy takes ${seen.w}x${seen.h} pixels`);
  assertEqual(seen.rows, 25, 'rows in the copy');
}]);

// Waits until fn in the page, which may return a promise, gives something truthy.
async function until(page, fn, arg, what, timeout = 10000) {
  for (const end = Date.now() + timeout; Date.now() < end;) {
    const value = await page.evaluate(fn, arg);
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(what);
}

function controlled(page) {
  return until(page, () => navigator.serviceWorker.ready.then(() => Boolean(navigator.serviceWorker.controller)),
               null, 'no service worker controls the page');
}

offline.cases.push(['with the network gone the game loads, plays, quits and keeps its settings', async (ctx) => {
  const page = await openGame(ctx);
  await controlled(page);
  await ctx.browserContext.setOffline(true);
  await page.reload();
  await menuShown(page);
  await dealStartBoard(page);
  await page.keyboard.press('ArrowDown');
  await waitInPage(page, () => window.kavrin.screenText(16, 46, 2) === '12', null, 'tile 12 did not move offline');
  await page.keyboard.press('m');
  await menuShown(page);
  await colourSetupWithBackground(page, 1);
  await quit(page);
  assertEqual(await message(page), 'The program has ended.', 'the end, offline');
  await page.reload();
  await menuShown(page);
  assertEqual(await page.evaluate(() => window.kavrin.cellAttr(24, 79)), 0x17, 'screen colour after an offline reload');
  const tune = await page.evaluate(() => fetch('data/tiletune.dmz').then((r) => r.status, () => 'failed'));
  assert(tune === 200 || !fs.existsSync(path.join(ctx.siteDir, 'data/tiletune.dmz')), `the tune offline: ${tune}`);
}]);

// The cached copy of a file, as the page's service worker would serve it.
function cached(page, file) {
  return page.evaluate(async (name) => {
    const keys = await caches.keys();
    const hit = await caches.match(name);
    return { keys, text: hit ? await hit.text() : null };
  }, file);
}

offline.cases.push(['a new build replaces the offline copy', async (ctx) => {
  const site = fs.mkdtempSync(path.join(os.tmpdir(), 'kavrin-site-'));
  fs.cpSync(ctx.siteDir, site, { recursive: true });
  const server = await serve({ '/': site });
  try {
    const page = await ctx.browserContext.newPage();
    await page.goto(`${server.url}/`);
    await menuShown(page);
    await controlled(page);
    const before = await cached(page, 'page.js');
    assertEqual(before.keys.length, 1, `caches on the first visit: ${before.keys}`);

    // The next build: one file changed, and the service worker stamped again as the build does.
    fs.appendFileSync(path.join(site, 'page.js'), '\n// the next build\n');
    execFileSync('cmake', [`-DSITE=${site}`, `-DTEMPLATE=${path.resolve('web/offline/service-worker.js')}`,
                           '-P', path.resolve('web/offline/stamp_service_worker.cmake')]);
    await page.reload();
    await until(page, (old) => caches.keys().then((k) => k.length === 1 && k[0] !== old), before.keys[0],
                'the offline copy was not replaced by one new cache');
    await waitInPage(page, () => document.getElementById('news').textContent.includes('reload for the new version'),
                     null, 'the player was not told of the new version');
    const after = await cached(page, 'page.js');
    assert(after.text.endsWith('// the next build\n'), `the new page.js is not in the offline copy: ${JSON.stringify(after.text.slice(-40))}`);
  } finally {
    server.close();
    fs.rmSync(site, { recursive: true, force: true });
  }
}]);

// Whether closing the page asks first (the browser's leave warning).
async function asksBeforeLeaving(page) {
  let asked = false;
  page.once('dialog', (dialog) => {
    asked = dialog.type() === 'beforeunload';
    dialog.accept();
  });
  await page.close({ runBeforeUnload: true });
  await page.waitForEvent('close');
  return asked;
}

leaving.cases.push(['changed settings not yet stored raise the leave warning; unchanged or stored ones do not', async (ctx) => {
  const plain = await openGame(ctx);
  await dealStartBoard(plain);
  await plain.keyboard.press('m');
  await menuShown(plain);
  assertEqual(await asksBeforeLeaving(plain), false, 'a warning with the settings unchanged');

  const changed = await openGame(ctx);
  await dealStartBoard(changed);
  await changed.keyboard.press('m');
  await menuShown(changed);
  await colourSetupWithBackground(changed, 1);
  assertEqual(await asksBeforeLeaving(changed), true, 'a warning for the new screen colour');

  // Stored by the quit: nothing is lost.
  const stored = await openGame(ctx);
  await dealStartBoard(stored);
  await stored.keyboard.press('m');
  await menuShown(stored);
  await colourSetupWithBackground(stored, 2);
  await quit(stored);
  assertEqual(await asksBeforeLeaving(stored), false, 'a warning after the quit stored them');
}]);

// Ways a browser refuses its storage: none at all, one that throws, and one whose database
// will not open (here a newer one of the same name, as a request that fails does).
const REFUSED_STORAGE = [
  ['no IndexedDB', () => Object.defineProperty(window, 'indexedDB', { get: () => undefined }),
   /no IndexedDB/],
  ['IndexedDB that throws', () => {
    IDBFactory.prototype.open = () => { throw new DOMException('refused by the test', 'InvalidStateError'); };
  }, /refused by the test/],
  ['a database that will not open', () => { indexedDB.open('/kavrin', 1000); }, /version/i],
];

leaving.cases.push(['storage the browser refuses is said at the start, with its reason, and at the quit', async (ctx) => {
  const usual = await openGame(ctx);
  assertEqual(await message(usual), 'Sound starts with the first key or tap.', 'the start with storage');
  await usual.close();
  for (const [how, refuse, reason] of REFUSED_STORAGE) {
    const page = await ctx.browserContext.newPage();
    await page.addInitScript(refuse);
    await page.goto(`${ctx.base}/`);
    await menuShown(page);
    const atStart = await waitInPage(page, () => /will not keep/.test(document.getElementById('message').textContent) &&
                                                 document.getElementById('message').textContent, null, `nothing said at the start with ${how}`);
    assert(/^This browser will not keep the settings: .+\. Sound starts/.test(atStart) && reason.test(atStart) &&
           !/undefined/.test(atStart), `the start with ${how}: ${JSON.stringify(atStart)}`);
    await page.keyboard.press('ArrowDown');
    assert((await message(page)).startsWith('This browser will not keep'), `the note went with the first key (${how})`);
    await quit(page);
    const report = await page.locator('#report').textContent();
    assert(reason.test(report), `the report at the quit with ${how}: ${JSON.stringify(report)}`);
    await page.close();
  }
}]);

// A first visit, with the offline copy taken: what the server sent.
async function firstVisit(ctx, types) {
  const server = await serve({ '/': ctx.siteDir }, { types });
  const page = await ctx.browserContext.newPage();
  await page.goto(`${server.url}/`);
  return { server, page };
}

delivery.cases.push(['a first visit fetches each file once and keeps the face out of the offline copy', async (ctx) => {
  const { server, page } = await firstVisit(ctx);
  try {
    await menuShown(page);
    await controlled(page);
    const bodies = {};
    for (const { url, status } of server.served) if (status === 200) bodies[url] = (bodies[url] || 0) + 1;
    const twice = Object.entries(bodies).filter(([, n]) => n > 1);
    assertEqual(twice, [], `files sent more than once (${JSON.stringify(server.served)})`);
    const copy = await page.evaluate(async () => (await (await caches.open((await caches.keys())[0])).keys())
      .map((r) => new URL(r.url).pathname));
    assert(copy.includes('/kavrin.wasm') && copy.includes('/kavrin.js'), `the program is not kept: ${copy}`);
    assertEqual(copy.filter((p) => p.startsWith('/font/')), [], 'the face and its licence in the copy');
  } finally {
    server.close();
  }
}]);

delivery.cases.push(['the program runs when the server sends it as application/octet-stream', async (ctx) => {
  const { server, page } = await firstVisit(ctx, { '.wasm': 'application/octet-stream' });
  try {
    await menuShown(page);
    await page.keyboard.press('ArrowDown');
    await waitInPage(page, () => window.kavrin.cellAttr(10, 33) === 0x07, null, 'the bar did not move');
    assertEqual(server.served.filter((r) => r.url === '/kavrin.wasm' && r.status === 200).length, 1,
                'kavrin.wasm fetches');
  } finally {
    server.close();
  }
}]);

export default [steady, access, leaving, delivery, offline];
