// The built interface in Debian's Chromium, against a fake native side that
// answers the command channel (POST /ipc/<name>). Prints "N passed, N failed".
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './server.mjs';
import { checks } from './checks.mjs';
import { shellKeyTests } from './shell-keys.mjs';
import { documentTests } from './documents.mjs';
import { startTests } from './start.mjs';
import { recoveryTests } from './recovery.mjs';
import { tabKeyTests } from './tabs-keys.mjs';
import { importTests } from './imports.mjs';
import { photoScreenTests } from './photo-screens.mjs';
import { chartPhotoTests, pdfReaderTests } from './chart-photo.mjs';
import { shareTests } from './share.mjs';
import { garmentTabTests } from './garment-tabs.mjs';
import { patternMakerTests } from './pattern-maker.mjs';
import { printTests } from './print.mjs';
import { storeTests } from './store.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dist = join(here, '../../dist');
const { test, eq, finish } = checks();

// The fake native side: a few commands with the channel's answer forms.
function fakeNative(route) {
  const request = route.request();
  const name = decodeURIComponent(new URL(request.url()).pathname.slice('/ipc/'.length));
  const json = (status, value) =>
    route.fulfill({ status, contentType: 'application/json', body: JSON.stringify(value) });
  if (request.method() !== 'POST') return json(405, 'commands are sent with POST');
  switch (name) {
    case 'platform_info':
      return json(200, { os: 'linux' });
    case 'subject_find': {
      const headers = request.headers();
      if (!headers['x-ql-width']) return json(400, { kind: 'invalid', message: 'missing x-ql-width' });
      const body = request.postDataBuffer() ?? Buffer.alloc(0);
      return route.fulfill({ status: 200, contentType: 'application/octet-stream', body: Buffer.from(body).reverse() });
    }
    default:
      return json(404, `Command ${name} not found`);
  }
}

const profile = mkdtempSync(join(tmpdir(), 'quillora-chromium-'));
const server = await serve(dist);
// A fresh profile folder for every run.
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  // The page of a build with test hooks: the bridge is reachable as window.__quillora.
  await context.addInitScript(() => { window.__quilloraTestBuild = true; });
  await context.route('**/ipc/**', fakeNative);
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => window.__quillora !== undefined);

  await test('the built page renders under the release policy without errors', async () => {
    await page.waitForSelector('.ql-app');
    eq(await page.locator('.ql-shome__title').textContent(), 'What are you making?');
    eq(problems, [], 'console errors');
  });

  await test('a JSON command answers its value', async () => {
    eq(await page.evaluate(() => window.__quillora.invoke('platform_info')), { os: 'linux' });
  });

  await test('a failure answer rejects with the command\'s own failure value', async () => {
    const [unknown, invalid] = await page.evaluate(async () => {
      const reason = (p) => p.then(() => 'resolved', (e) => e);
      return [await reason(window.__quillora.invoke('nope')),
        await reason(window.__quillora.invoke('subject_find', new Uint8Array(4)))];
    });
    eq(unknown, 'Command nope not found');
    eq(invalid, { kind: 'invalid', message: 'missing x-ql-width' });
  });

  await test('a raw body with headers gets raw bytes back', async () => {
    const bytes = await page.evaluate(async () => {
      const answer = await window.__quillora.invoke('subject_find', new Uint8Array([1, 2, 3]), {
        headers: { 'x-ql-job': '1', 'x-ql-width': '1', 'x-ql-height': '1' },
      });
      return [answer instanceof Uint8Array, ...answer];
    });
    eq(bytes, [true, 3, 2, 1]);
  });

  await test('events from the native side reach listeners with their payload', async () => {
    const got = await page.evaluate(() => {
      const seen = [];
      const stop = window.__quillora.listen('open-files', (p) => seen.push(p));
      window.__quilloraEvent('open-files', { paths: ['/a.quillora'], source: 'launch' });
      stop();
      window.__quilloraEvent('open-files', { paths: ['/b'], source: 'launch' });
      return seen;
    });
    eq(got, [{ paths: ['/a.quillora'], source: 'launch' }]);
  });

  // Boot in a plain browser: the in-page services record keeps its files in
  // local storage, so a test can leave settings and a reopen list there first.
  // One page at a time: an open page would write its own settings over them.
  await page.close();
  const seeded = async (files) => {
    const p = await context.newPage();
    await p.addInitScript((entries) => {
      if (sessionStorage.getItem('seeded')) return;
      sessionStorage.setItem('seeded', '1');
      localStorage.clear();
      const b64 = (text) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));
      for (const [key, text] of entries) localStorage.setItem('quillora-preview:' + key, b64(text));
    }, files);
    await p.goto(`${server.url}/index.html`);
    await p.waitForSelector('.ql-app');
    return p;
  };

  await test('with the splash off the interface is ready at once and follows the window size', async () => {
    const p = await seeded([['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })]]);
    eq(await p.locator('.ql-splash').count(), 0, 'no splash');
    eq(await p.locator('.ql-app').getAttribute('aria-hidden'), null, 'ready');
    await p.setViewportSize({ width: 800, height: 600 });
    await p.waitForFunction(() => document.querySelector('.ql-app').dataset.layout === 'medium');
    await p.setViewportSize({ width: 500, height: 450 });
    await p.waitForFunction(() => document.querySelector('.ql-app').dataset.layout === 'compact');
    eq(await p.locator('.ql-app').getAttribute('data-short'), '', 'short height');
    await p.close();
  });

  await test('the splash plays over a hidden interface and a key press skips it', async () => {
    const p = await seeded([]);
    eq(await p.locator('.ql-app').getAttribute('aria-hidden'), 'true', 'hidden while the splash plays');
    await p.keyboard.press('Shift');
    await p.waitForTimeout(300);
    eq(await p.locator('.ql-app').getAttribute('aria-hidden'), 'true', 'a bare modifier does not skip');
    await p.keyboard.press('a');
    await p.waitForFunction(() => document.querySelector('.ql-app').getAttribute('aria-hidden') === null, null, { timeout: 3000 });
    await p.close();
  });

  await test('a stale reopen list opens nothing and is deleted', async () => {
    const stale = JSON.stringify({ at: Date.now() - 301_000, paths: ['/charts/old.quillora'] });
    const p = await seeded([
      ['config:settings.json', JSON.stringify({ appearance: { showSplash: false } })],
      ['local:reopen-after-restart.json', stale],
    ]);
    await p.waitForFunction(() => localStorage.getItem('quillora-preview:local:reopen-after-restart.json') === null);
    eq(await p.evaluate(() => document.querySelector('.ql-app') !== null), true);
    await p.close();
  });

  await test('settings are saved to settings.json with two-space indentation', async () => {
    const p = await seeded([]);
    await p.waitForFunction(() => localStorage.getItem('quillora-preview:config:settings.json') !== null, null, { timeout: 5000 });
    const text = await p.evaluate(() => new TextDecoder().decode(
      Uint8Array.from(atob(localStorage.getItem('quillora-preview:config:settings.json')), (c) => c.charCodeAt(0))));
    eq(JSON.parse(text).lastSeenVersion, '1.0.2');
    eq(text.includes('\n  "version": 1'), true, 'indented');
    await p.close();
  });
  await shellKeyTests({ seeded, test, eq });
  await documentTests({ test, eq, seeded });
  await startTests({ test, eq, seeded });
  await recoveryTests({ test, eq, context, url: server.url });
  await tabKeyTests({ test, eq, seeded });
  await importTests({ test, eq, seeded });
  await photoScreenTests({ test, eq, seeded });
  await chartPhotoTests({ test, eq, seeded });
  await pdfReaderTests({ test, eq, seeded });
  await shareTests({ test, eq, seeded });
  await garmentTabTests({ test, eq, seeded });
  await patternMakerTests({ test, eq, seeded });
  await printTests({ test, eq, seeded });
  await storeTests({ test, eq, seeded });
} finally {
  await context.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
finish();
