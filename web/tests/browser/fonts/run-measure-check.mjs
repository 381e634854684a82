#!/usr/bin/env node
// Font measuring in the real module worker: facts for fonts, the parser's
// failure text for bytes that are no font, and the caller's bytes untouched.
import { withPage } from '../render/harness.mjs';

let passed = 0;
let failed = 0;
const check = (name, ok, detail) => {
  if (ok) {
    console.log(`ok - ${name}`);
    passed++;
  } else {
    console.log(`FAIL - ${name}: ${JSON.stringify(detail)}`);
    failed++;
  }
};
try {
  // opentype.js is published as CommonJS: the dev server bundles it once for the worker.
  const r = await withPage('tests/browser/fonts/measure.html', async (page, errors) => {
    const results = await page.evaluate(() => window.__results);
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    return results;
  }, { prebundle: ['opentype.js'] });
  check('the platform has workers', r.available === true, r);
  check('a pixel font is measured as pixel', JSON.stringify(r.pixel) === '{"facts":{"minRows":null,"pixel":true}}', r.pixel);
  check('an ordinary font gets its smallest size', JSON.stringify(r.dejavu) === '{"facts":{"minRows":5,"pixel":false}}', r.dejavu);
  check('bytes that are no font fail with the parser text', /^Not a font file this app can read/.test(r.garbage?.error ?? ''), r.garbage);
  check("the caller's bytes stay usable", r.callerBytesKept === true, r);
} catch (e) {
  console.log(`FAIL font measuring in a worker: ${e?.stack ?? e}`);
  failed++;
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
