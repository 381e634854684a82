#!/usr/bin/env node
// A module worker plans charts exactly as the page does: the same plan,
// the same text and the same Markdown, refusals included.
import { withPage } from '../render/harness.mjs';

let passed = 0;
let failed = 0;
try {
  const results = await withPage('tests/browser/instructions/worker.html', async (page, errors) => {
    const r = await page.evaluate(() => window.__results);
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    return r;
  });
  for (const { name, page, worker } of results) {
    const planned = !page.startsWith('{"error"');
    if (page === worker && (planned || name === 'error')) {
      console.log(`ok - ${name}`);
      passed++;
    } else {
      console.log(`FAIL - ${name}: page ${page.slice(0, 300)} … worker ${worker.slice(0, 300)}`);
      failed++;
    }
  }
} catch (e) {
  console.log(`FAIL instructions in a worker: ${e?.stack ?? e}`);
  failed++;
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
