// Reads a saved chart on disk: its pattern.json must hold the painted squares,
// and no temporary file of the atomic write may be left beside it.
// Usage: node check-chart.mjs FILE INDEX,INDEX,…  (prints "ok" or why not)
import { readFileSync, readdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(new URL('../../../package.json', import.meta.url));
const { unzipSync, strFromU8 } = require('fflate');
const [file, expected] = process.argv.slice(2);
const fail = (why) => {
  console.log(why);
  process.exit(1);
};
const pattern = JSON.parse(strFromU8(unzipSync(readFileSync(file))['pattern.json']));
const cols = pattern.grid.cols;
const painted = [];
pattern.cells.rows.forEach((row, r) => {
  let c = 0;
  for (const run of row.split(' ')) {
    const [count, key] = run.split('x').map(Number);
    for (let i = 0; i < count; i++, c++) if (key !== 0) painted.push(r * cols + c);
  }
});
if (painted.join(',') !== expected) fail(`pattern.json holds squares ${painted.join(',')}, not ${expected}`);
const leftovers = readdirSync(dirname(file)).filter((n) => n.includes('.ql-tmp-'));
if (leftovers.length) fail(`temporary files left: ${leftovers.join(', ')}`);
console.log('ok');
