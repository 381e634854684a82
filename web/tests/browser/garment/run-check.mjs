#!/usr/bin/env node
// The pattern maker drafts to the same JSON in Chromium as in Node: the same
// counts, curves and charts, bit for bit; and garment charts are written the
// same in a module worker as on the page.
import { createServer } from 'vite';
import { withPage, WEB_ROOT } from '../render/harness.mjs';

let passed = 0;
let failed = 0;
try {
  const node = await createServer({ root: WEB_ROOT, configFile: false, logLevel: 'error', server: { middlewareMode: true, hmr: false }, appType: 'custom', optimizeDeps: { noDiscovery: true } });
  let expected;
  try {
    const mod = await node.ssrLoadModule('/tests/browser/garment/drafts.ts');
    expected = mod.draftJson();
  } finally {
    await node.close();
  }
  const { results, inWorker } = await withPage('tests/browser/garment/page.html', async (page, errors) => {
    const r = await page.evaluate(() => ({ results: window.__results, inWorker: window.__workerResults }));
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    return r;
  });
  // Garment wording written in a module worker reads as on the page, and writes every chart it is given.
  for (const { name, page, worker } of inWorker) {
    if (page === worker && !page.startsWith('{"error"')) {
      console.log(`ok - worker: ${name}`);
      passed++;
    } else {
      console.log(`FAIL - worker: ${name}: page ${page.slice(0, 300)} … worker ${worker.slice(0, 300)}`);
      failed++;
    }
  }
  expected.forEach(({ name, json }, i) => {
    const got = results[i];
    if (got && got.name === name && got.json === json) {
      console.log(`ok - ${name}`);
      passed++;
    } else {
      let at = 0;
      while (got && at < json.length && json[at] === got.json[at]) at++;
      console.log(`FAIL - ${name}: differs at ${at}: node …${json.slice(at, at + 120)} chromium …${got?.json.slice(at, at + 120)}`);
      failed++;
    }
  });
} catch (e) {
  console.log(`FAIL garment drafts in Chromium: ${e?.stack ?? e}`);
  failed++;
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
