// The built interface in Debian's Chromium, against a fake native side that
// answers the command channel (POST /ipc/<name>). Prints "N passed, N failed".
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const dist = join(here, '../../dist');
let passed = 0;
let failed = 0;

async function test(name, fn) {
  try {
    await fn();
    passed++;
    console.log(`ok - ${name}`);
  } catch (e) {
    failed++;
    console.log(`FAIL - ${name}: ${e?.stack ?? e}`);
  }
}
function eq(actual, expected, what = '') {
  const a = JSON.stringify(actual), b = JSON.stringify(expected);
  if (a !== b) throw new Error(`${what} expected ${b}, got ${a}`);
}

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
    eq(await page.locator('h1').first().textContent(), 'Quillora');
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
} finally {
  await context.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
