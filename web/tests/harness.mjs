// What the page tests share: a static server on 127.0.0.1, headless Chromium through
// playwright-core, and a small runner that prints "N passed, N failed".
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

const MIME = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml',
  '.ttf': 'font/ttf', '.webmanifest': 'application/manifest+json', '.txt': 'text/plain; charset=utf-8',
};

// Serves the folders under their URL prefixes ({'/': site, '/probe/': probe}) on a free port.
// `served` lists every request answered, with the bytes sent; options.types overrides content
// types by extension ({'.wasm': 'application/octet-stream'}, as some servers send it).
export async function serve(folders, options = {}) {
  const prefixes = Object.keys(folders).sort((a, b) => b.length - a.length);
  const types = { ...MIME, ...(options.types || {}) };
  const served = [];
  const server = http.createServer((request, response) => {
    const url = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const prefix = prefixes.find((p) => url.startsWith(p));
    const root = path.resolve(folders[prefix]);
    let file = path.resolve(root, '.' + url.slice(prefix.length - 1));
    if (!file.startsWith(root)) file = '';
    if (file && fs.existsSync(file) && fs.statSync(file).isDirectory()) file = path.join(file, 'index.html');
    if (!file || !fs.existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    // As a plain static server does: the browser may keep a file, asking each time whether it
    // is still the same.
    const stat = fs.statSync(file), tag = `"${stat.size}-${stat.mtimeMs}"`;
    const headers = { 'content-type': types[path.extname(file)] || 'application/octet-stream',
                      'cache-control': 'no-cache', etag: tag };
    if (request.headers['if-none-match'] === tag) {
      served.push({ url, status: 304, bytes: 0 });
      response.writeHead(304, headers);
      response.end();
      return;
    }
    served.push({ url, status: 200, bytes: stat.size });
    response.writeHead(200, headers);
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, served, close: () => server.close() };
}

export function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // try the next name
    }
  }
  return null;
}

// Playwright gives every launch a fresh temporary user-data-dir and adds --no-sandbox.
export async function launchBrowser() {
  const executablePath = findChromium();
  if (!executablePath) throw new Error('no chromium on PATH');
  return chromium.launch({
    executablePath,
    headless: true,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}

export function assertEqual(actual, expected, message) {
  const a = JSON.stringify(actual), e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${message}: expected ${e}, got ${a}`);
}

// Waits until fn() in the page returns something truthy; fails with the message after it.
export async function waitInPage(page, fn, arg, message, timeout = 10000) {
  try {
    return await (await page.waitForFunction(fn, arg, { timeout, polling: 20 })).jsonValue();
  } catch (e) {
    throw new Error(`${message} (${e.message.split('\n')[0]})`);
  }
}

// Runs the cases in order, each with a fresh context; prints one line per case and the total.
// WEB_TESTS=text runs only the cases whose group and name contain it.
export async function runCases(groups, context) {
  let passed = 0, failed = 0;
  const only = process.env.WEB_TESTS || '';
  for (const group of groups) {
    for (const [name, fn] of group.cases) {
      if (!`${group.name}: ${name}`.includes(only)) continue;
      const browserContext = await context.browser.newContext({ viewport: { width: 1024, height: 800 } });
      const started = Date.now();
      try {
        await fn({ ...context, browserContext });
        passed += 1;
        console.log(`ok    ${group.name}: ${name} (${Date.now() - started} ms)`);
      } catch (e) {
        failed += 1;
        console.log(`FAIL  ${group.name}: ${name}\n      ${String(e.message || e).split('\n').join('\n      ')}`);
      } finally {
        await browserContext.close();
      }
    }
  }
  return { passed, failed };
}
