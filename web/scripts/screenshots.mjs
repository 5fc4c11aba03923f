// Takes the pictures of the browser build in docs/: the main menu and the start board, in a
// window that fits the 640 x 400 screen at one device pixel per glyph pixel, so that the
// pictures show the PC font's pixels as they are.
//   node web/scripts/screenshots.mjs [build-web/site] [docs]
import path from 'node:path';
import { launchBrowser, serve, waitInPage } from '../tests/harness.mjs';

const site = process.argv[2] || 'build-web/site';
const docs = process.argv[3] || 'docs';

const server = await serve({ '/': site });
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 680, height: 440 } });
  await page.goto(`${server.url}/`);
  await waitInPage(page, () => window.kavrin.screenText(9, 33, 15) === 'Work the Puzzle', null, 'no menu');
  await page.screenshot({ path: path.join(docs, 'web-menu.png') });
  await page.keyboard.press('w');
  await waitInPage(page, () => window.kavrin.screenText(16, 41, 2) === '14', null, 'no board');
  await page.keyboard.press('ArrowDown');
  await waitInPage(page, () => window.kavrin.screenText(16, 46, 2) === '12', null, 'no move');
  await page.screenshot({ path: path.join(docs, 'web-puzzle.png') });
} finally {
  await browser.close();
  server.close();
}
