// The page tests: node web/tests/run.mjs <site folder> [<probe folder>]
import path from 'node:path';
import { launchBrowser, runCases, serve } from './harness.mjs';
import deviceCases from './device.test.mjs';
import gameCases from './game.test.mjs';
import pageCases from './page.test.mjs';
import pointerCases from './pointer.test.mjs';
import speakerCases from './speaker.test.mjs';

const site = process.argv[2] || 'build-web/site';
const probe = process.argv[3] || path.join(path.dirname(site), 'probe');

const server = await serve({ '/': site, '/probe/': probe });
const browser = await launchBrowser();
let result = { passed: 0, failed: 1 };
try {
  result = await runCases([deviceCases, ...gameCases, ...pageCases, ...pointerCases, speakerCases], { browser, base: server.url, siteDir: site, probeDir: probe });
} finally {
  await browser.close();
  server.close();
}
console.log(`${result.passed} passed, ${result.failed} failed`);
process.exit(result.failed === 0 ? 0 : 1);
