#!/usr/bin/env node
// The pattern maker drafts to the same JSON in Chromium as in Node: the same
// counts, curves and charts, bit for bit.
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
  const results = await withPage('tests/browser/garment/page.html', async (page, errors) => {
    const r = await page.evaluate(() => window.__results);
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    return r;
  });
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
