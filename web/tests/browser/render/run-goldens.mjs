#!/usr/bin/env node
// Compares pictures of small charts drawn in Chromium with the stored ones.
// UPDATE_GOLDENS=1 (or a missing picture) stores the current drawing instead.
import { readFileSync, writeFileSync, existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { withPage } from './harness.mjs';
import { decodePng, encodePng } from './png.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const GOLDENS = path.join(HERE, 'goldens');
const OUT = process.env.QUILLORA_TEST_TMP ? path.join(process.env.QUILLORA_TEST_TMP, 'render-pictures') : path.join(HERE, '../../../../build/render-pictures');
// A pixel differs when a channel moves by more than this; a picture fails when more than 0.5 % of its pixels differ.
const CHANNEL_TOLERANCE = 24, SHARE_TOLERANCE = 0.005;

let passed = 0, failed = 0;
const update = process.env.UPDATE_GOLDENS === '1';
try {
  const shots = await withPage('tests/browser/render/goldens.html', async (page, errors) => {
    const s = await page.evaluate(() => window.__shots);
    if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
    return s;
  });
  mkdirSync(OUT, { recursive: true });
  for (const s of shots) {
    const rgba = new Uint8Array(Buffer.from(s.rgba, 'base64'));
    const file = path.join(GOLDENS, `${s.name}.png`);
    writeFileSync(path.join(OUT, `${s.name}.png`), encodePng(s.width, s.height, rgba));
    if (update || !existsSync(file)) {
      writeFileSync(file, encodePng(s.width, s.height, rgba));
      console.log(`stored ${s.name} (${s.width} × ${s.height})`);
      passed++;
      continue;
    }
    const gold = decodePng(readFileSync(file));
    if (gold.width !== s.width || gold.height !== s.height) {
      console.log(`FAIL ${s.name}: size ${s.width} × ${s.height}, stored ${gold.width} × ${gold.height}`);
      failed++;
      continue;
    }
    let differing = 0;
    for (let i = 0; i < rgba.length; i += 4) {
      if (Math.abs(rgba[i] - gold.data[i]) > CHANNEL_TOLERANCE || Math.abs(rgba[i + 1] - gold.data[i + 1]) > CHANNEL_TOLERANCE
        || Math.abs(rgba[i + 2] - gold.data[i + 2]) > CHANNEL_TOLERANCE || Math.abs(rgba[i + 3] - gold.data[i + 3]) > CHANNEL_TOLERANCE) differing++;
    }
    const share = differing / (s.width * s.height);
    if (share > SHARE_TOLERANCE) { console.log(`FAIL ${s.name}: ${(share * 100).toFixed(2)} % of pixels differ (see ${OUT})`); failed++; }
    else { console.log(`ok ${s.name}`); passed++; }
  }
} catch (e) {
  console.log(`FAIL render pictures: ${e?.stack ?? e}`);
  failed++;
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
