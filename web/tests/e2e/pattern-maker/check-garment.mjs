// Reads a saved garment on disk: garment.json must list the beanie's pieces,
// with the first piece's chart at the top and each other piece's in its folder.
// Usage: node check-garment.mjs FILE  (prints "ok" or why not)
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../../../package.json', import.meta.url));
const { unzipSync, strFromU8 } = require('fflate');
const fail = (why) => {
  console.log(why);
  process.exit(1);
};
let entries;
try {
  entries = unzipSync(readFileSync(process.argv[2]));
} catch (e) {
  fail(`not a readable file: ${e.message}`);
}
if (!entries['garment.json']) fail(`no garment.json among ${Object.keys(entries).join(', ')}`);
const manifest = JSON.parse(strFromU8(entries['garment.json']));
const keys = (manifest.pieces ?? []).map((p) => p.key);
if (keys.join(',') !== 'hat_body,hat_brim') fail(`garment.json lists ${keys.join(',')}`);
// The first piece sits at the top, as a plain chart reader expects; the others in their folders.
keys.forEach((key, i) => {
  const name = i === 0 ? 'pattern.json' : `pieces/${key}/pattern.json`;
  const chart = entries[name];
  if (!chart) fail(`no ${name}`);
  const pattern = JSON.parse(strFromU8(chart));
  if (!pattern.grid || !pattern.cells) fail(`${name} holds no chart`);
  if (!String(pattern.meta?.title).startsWith('Hat · M · ')) fail(`${name} is titled ${pattern.meta?.title}`);
});
console.log('ok');
