// Figures of the browser build, printed: the size of the program, the time from page load to
// the first menu frame (a first visit, and a reload with the offline copy in place), the bytes
// a first visit transfers (the offline copy taken), from a key press to the frame that answers
// it, and the main thread's time in the menu left alone on a 4K screen.
//   node web/bench/figures.mjs [build-web/site]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launchBrowser, serve, waitInPage } from '../tests/harness.mjs';

const site = process.argv[2] || 'build-web/site';
const LOADS = 10, PRESSES = 60;

function sizes() {
  for (const name of ['kavrin.wasm', 'kavrin.js', 'font/Px_IBM_VGA8.ttf']) {
    if (!fs.existsSync(path.join(site, name))) continue;
    const bytes = fs.readFileSync(path.join(site, name));
    const gz = zlib.gzipSync(bytes, { level: 9 }).length;
    console.log(`${name}: ${(bytes.length / 1024).toFixed(1)} KiB (${(gz / 1024).toFixed(1)} KiB gzipped)`);
  }
}

function summary(label, values) {
  const v = values.slice().sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  console.log(`${label}: median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, ` +
              `min ${v[0].toFixed(1)} ms, max ${v[v.length - 1].toFixed(1)} ms (${v.length} runs)`);
}

// Frames as the page draws them, with the time each answered a key, from before page.js.
const WATCH = () => {
  window.benchFrames = [];
  window.kavrinFrameWatchers = [(info) => {
    const menu = window.kavrin && window.kavrin.screenText(9, 33, 15) === 'Work the Puzzle';
    window.benchFrames.push({ ...info, menu });
  }];
};

// From the start of the navigation to the first frame that shows the menu.
function firstMenuFrame(page) {
  return waitInPage(page, () => {
    const f = window.benchFrames.find((x) => x.menu);
    return f && f.atMs;
  }, null, 'no menu frame');
}

// Each load in a new browser context: nothing cached, no service worker yet.
async function loadTimes(browser, base) {
  const times = [];
  for (let i = 0; i < LOADS; i += 1) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.addInitScript(WATCH);
    await page.goto(`${base}/`);
    times.push(await firstMenuFrame(page));
    await context.close();
  }
  return times;
}

// Reloads of one page once its service worker has taken the offline copy.
async function reloadTimes(browser, base) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(WATCH);
  await page.goto(`${base}/`);
  await firstMenuFrame(page);
  // A site without a service worker (an older build) is timed on plain reloads.
  const offline = await page.evaluate(() => navigator.serviceWorker.getRegistration()
    .then((r) => (r ? navigator.serviceWorker.ready.then(() => true) : false)));
  const times = [];
  for (let i = 0; i <= LOADS; i += 1) {
    await page.reload();
    const t = await firstMenuFrame(page);
    const served = await page.evaluate(() => Boolean(navigator.serviceWorker.controller));
    if (served !== offline) throw new Error('a reload not served by the service worker');
    if (i > 0) times.push(t);  // the first reload may still have installed the copy
  }
  await context.close();
  return times;
}

// Time from each key event to the frame drawn for it, and to the paint after that frame.
async function keyTimes(browser, base, setup, keys) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(WATCH);
  await page.goto(`${base}/`);
  await waitInPage(page, () => window.benchFrames.some((x) => x.menu), null, 'no menu frame');
  await setup(page);
  const drawn = [], painted = [];
  for (let i = 0; i < PRESSES; i += 1) {
    const n = await page.evaluate(() => window.benchFrames.length);
    await page.keyboard.press(keys[i % keys.length]);
    const f = await waitInPage(page, (k) => {
      const x = window.benchFrames.slice(k).find((y) => y.keyAtMs >= 0);
      if (!x) return null;
      return new Promise((resolve) => requestAnimationFrame((t) => resolve({ ...x, paintMs: performance.now() })));
    }, n, 'no frame for the key');
    drawn.push(f.atMs - f.keyAtMs);
    painted.push(f.paintMs - f.keyAtMs);
    await page.waitForTimeout(60);
  }
  await context.close();
  return { drawn, painted };
}

// All the server sends on a first visit, until the offline copy is in place.
async function firstVisitBytes(browser) {
  const server = await serve({ '/': site });
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(`${server.url}/`);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForTimeout(500);
    const bytes = server.served.reduce((sum, r) => sum + r.bytes, 0);
    const files = new Set(server.served.filter((r) => r.bytes > 0).map((r) => r.url)).size;
    const bodies = server.served.filter((r) => r.bytes > 0).length;
    console.log(`first visit: ${(bytes / 1024).toFixed(1)} KiB sent, ` +
                `${bodies} bodies of ${files} files`);
  } finally {
    await context.close();
    server.close();
  }
}

// The renderer's main-thread time per second of the menu shown and left alone, the cursor
// blinking, on a 3840 x 2160 screen.
async function idleCpu(browser, base) {
  const context = await browser.newContext({ viewport: { width: 3840, height: 2160 },
                                             deviceScaleFactor: 1 });
  try {
    const page = await context.newPage();
    await page.addInitScript(WATCH);
    await page.goto(`${base}/`);
    await firstMenuFrame(page);
    await page.waitForTimeout(1000);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const task = async () => (await cdp.send('Performance.getMetrics')).metrics
      .find((m) => m.name === 'TaskDuration').value;
    const shares = [];
    for (let i = 0; i < 3; i += 1) {
      const t0 = await task(), w0 = Date.now();
      await page.waitForTimeout(3000);
      shares.push((100 * (await task() - t0)) / ((Date.now() - w0) / 1000));
    }
    shares.sort((a, b) => a - b);
    console.log(`menu at 3840x2160, idle: ${shares[1].toFixed(2)} % of a core on the main thread ` +
                `(3 runs of 3 s: ${shares.map((x) => x.toFixed(2)).join(', ')})`);
  } finally {
    await context.close();
  }
}

if (!process.env.BENCH_ONLY_IDLE) sizes();
const server = await serve({ '/': site });
const browser = await launchBrowser();
try {
  summary('first visit: page load to the first menu frame', await loadTimes(browser, server.url));
  summary('reload: page load to the first menu frame', await reloadTimes(browser, server.url));
  const menu = await keyTimes(browser, server.url, async () => {}, ['ArrowDown', 'ArrowUp']);
  summary('menu: key press to frame drawn', menu.drawn);
  summary('menu: key press to the next paint', menu.painted);
  const play = await keyTimes(browser, server.url, async (page) => {
    await page.keyboard.press('w');
    await waitInPage(page, () => window.kavrin.screenText(16, 41, 2) === '14', null, 'no board');
  }, ['ArrowDown', 'ArrowUp']);
  summary('puzzle: key press to the moved tile drawn', play.drawn);
  await firstVisitBytes(browser);
  await idleCpu(browser, server.url);
} finally {
  await browser.close();
  server.close();
}
