#!/usr/bin/env node
// The picture engine in headless Chromium: a PNG decoded by the page gives,
// in the module worker and on the page's thread, the cells Node gives.
import { withPage } from '../render/harness.mjs';

let passed = 0;
let failed = 0;
const check = (name, ok, detail) => {
  if (ok) { console.log(`ok - ${name}`); passed++; } else { console.log(`FAIL - ${name}: ${JSON.stringify(detail)}`); failed++; }
};
try {
  const { results: r, digest, portraitDigest } = await withPage('tests/browser/photo/engine.html', async (page, errors) => {
    const results = await page.evaluate(() => window.__results);
    const [digest, portraitDigest] = await page.evaluate(async () => {
      const scene = await import('/tests/browser/photo/scene.ts');
      return [scene.SCENE_DIGEST, scene.PORTRAIT_DIGEST];
    });
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    return { results, digest, portraitDigest };
  });
  check('the page decodes the PNG at its own size', JSON.stringify(r.decodedSize) === '[60,80]', r.decodedSize);
  check('the engine runs in a worker and moves the picture to it', r.worker.mode === 'worker' && r.worker.sentLength === 0, r.worker);
  check('the worker gives the cells Node gives', r.worker.digest === digest, { worker: r.worker.digest, digest });
  check('the page thread gives the same cells', r.local.mode === 'local' && r.local.digest === digest, r.local);
  check("a portrait run gives Node's cells in the worker and on the page thread", r.worker.portraitDigest === portraitDigest && r.local.portraitDigest === portraitDigest, { worker: r.worker.portraitDigest, local: r.local.portraitDigest, portraitDigest });
  check('a replaced run gives no stale result', !r.worker.firstWasStale && !r.local.firstWasStale, r);
  check('progress rises to 1', r.worker.rising && r.worker.lastFraction === 1 && r.local.rising && r.local.lastFraction === 1, r);
  check('a picture whose bytes do not match its size is refused with its text', r.refused === 'Image data length 5 does not equal width*height*4 (36).', r.refused);
} catch (e) {
  console.log(`FAIL photo engine in a worker: ${e?.stack ?? e}`);
  failed++;
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
