// The colour census on the big chart (2000 × 2000, 200 colours): the first
// count of every square, and the recount after a stroke's edit (one band of
// rows), each against a plain count of the same squares into a table of every
// key. Prints each figure, its anchor, the ratio and the load average; the
// census keeps a record per band besides the totals, so it may take up to 3 ×.
import { bench, describe } from 'vitest';
import { ColorCensus } from '../src/core';
import { pairedMedians, reportRatio } from './anchor';
import { bigChart } from './big-chart';

const pattern = bigChart();
const { cols } = pattern.grid;
const anchorTable = new Uint32Array(0x10000);

function plainCount(from: number, to: number): number {
  anchorTable.fill(0);
  const cells = pattern.cells;
  for (let i = from; i < to; i++) anchorTable[cells[i]!]!++;
  return anchorTable[1]!;
}

let census = new ColorCensus();
const first = pairedMedians(() => {
  census = new ColorCensus();
  return census.count(pattern, 1);
}, () => plainCount(0, pattern.cells.length));
reportRatio('census: first count of 2000 × 2000', first.figureMs, 'plain count into a table of every key', first.anchorMs, 3);

const row = 1000;
let key = 1;
const band = pairedMedians(() => {
  key = (key % 200) + 1;
  pattern.cells.fill(key, row * cols + 10, row * cols + 30);
  census.note([{ kind: 'cells', dirty: { col: 10, row, cols: 20, rows: 1 } }]);
  return census.count(pattern, key);
}, () => plainCount(992 * cols, 1008 * cols), 41);
reportRatio('census: recount after a stroke (one band of 16 rows)', band.figureMs, 'plain count of 16 rows into a table of every key', band.anchorMs, 3);

describe('colour census', () => {
  bench('count after a stroke', () => {
    key = (key % 200) + 1;
    pattern.cells.fill(key, row * cols + 10, row * cols + 30);
    census.note([{ kind: 'cells', dirty: { col: 10, row, cols: 20, rows: 1 } }]);
    census.count(pattern, key);
  }, { iterations: 50 });
});
