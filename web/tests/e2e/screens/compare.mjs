#!/usr/bin/env node
// Compares the window pictures taken by tests/layers/e2e-screens with the
// references (half size, small PNGs); with QUILLORA_UPDATE_SCREENS=1 writes
// the references instead. Prints "N passed, N failed".
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { compare, crop, halve, readPng, readXwd, writePng } from './images.mjs';

const [shots, geometryFile, references, out] = process.argv.slice(2);
const update = process.env.QUILLORA_UPDATE_SCREENS === '1';
/** The share of pixels that may differ (text antialiasing at a moved edge, a cursor). */
const ALLOWED = 0.004;
const EXPECTED = ['start', 'new-chart', 'editor', 'settings', 'palette'].flatMap((s) => [`${s}-light`, `${s}-dark`]);

const geometry = Object.fromEntries(readFileSync(geometryFile, 'utf8').trim().split('\n').map((l) => l.split('=')));
const [x, y, w, h] = ['X', 'Y', 'WIDTH', 'HEIGHT'].map((k) => Number(geometry[k]));
let passed = 0, failed = 0;
const result = (good, text) => {
  if (good) passed++;
  else failed++;
  console.log(`${good ? 'ok' : 'FAIL'} - ${text}`);
};
mkdirSync(out, { recursive: true });
const taken = new Set(readdirSync(shots).filter((n) => n.endsWith('.xwd')).map((n) => n.slice(0, -4)));
for (const name of EXPECTED) {
  if (!taken.has(name)) {
    result(false, `picture ${name}: never taken`);
    continue;
  }
  const picture = halve(crop(readXwd(readFileSync(join(shots, `${name}.xwd`))), x, y, w, h));
  const reference = join(references, `${name}.png`);
  if (update) {
    mkdirSync(references, { recursive: true });
    writeFileSync(reference, writePng(picture));
    result(true, `picture ${name}: reference written (${picture.width} × ${picture.height})`);
    continue;
  }
  if (!existsSync(reference)) {
    writeFileSync(join(out, `${name}.png`), writePng(picture));
    result(false, `picture ${name}: no reference (taken: build/screens/${name}.png)`);
    continue;
  }
  const { differing, total, marked } = compare(picture, readPng(readFileSync(reference)));
  const good = differing <= total * ALLOWED;
  if (!good) {
    writeFileSync(join(out, `${name}.png`), writePng(picture));
    if (marked) writeFileSync(join(out, `${name}.diff.png`), writePng(marked));
  }
  result(good, `picture ${name} looks as its reference (${Number.isFinite(differing) ? differing : 'another size'} of ${total} pixels differ)`);
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
