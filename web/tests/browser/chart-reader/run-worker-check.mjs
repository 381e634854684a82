#!/usr/bin/env node
// The chart reader's module worker in headless Chromium: progress in order,
// the picture's buffer handed over, an error and then a good read on the same
// worker, and the client's reads and cancel.
import { withPage } from '../render/harness.mjs';

let passed = 0;
let failed = 0;
const check = (name, ok, detail) => {
  if (ok) { console.log(`ok - ${name}`); passed++; } else { console.log(`FAIL - ${name}: ${JSON.stringify(detail)}`); failed++; }
};
try {
  const r = await withPage('tests/browser/chart-reader/worker.html', async (page, errors) => {
    const results = await page.evaluate(() => window.__results);
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    return results;
  }, { prebundle: ['jpeg-js'] });
  const order = ['page 0', 'grid 0', 'grid 0.5', 'cells 0', 'cells 0.5', 'key 0', 'match 0', 'match 1'];
  check('a bad picture is answered with one "invalid" error', JSON.stringify(r.failed) === '["invalid"]', r.failed);
  check('the picture buffer is handed to the worker', r.sentLength === 0, r.sentLength);
  check('progress arrives in order', JSON.stringify(r.progress) === JSON.stringify(order), r.progress);
  check('the read after an error gives the true counts in typed arrays',
    r.result && r.result.cells && r.result.confidence && r.result.mesh && JSON.stringify(r.result.counts) === JSON.stringify(r.result.truth) && r.result.keyFound, r.result);
  check('the client reads through its worker with progress in order',
    !r.client.inline && JSON.stringify(r.client.counts) === JSON.stringify(r.result?.truth) && JSON.stringify(r.client.progress) === JSON.stringify(order), r.client);
  check('a cancelled read is rejected at once as cancelled', r.client.cancelledAs === 'cancelled cancelled', r.client.cancelledAs);
} catch (e) {
  console.log(`FAIL chart reader in a worker: ${e?.stack ?? e}`);
  failed++;
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
