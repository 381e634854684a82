// Sharing: the snapshot of a 2000 × 2000 chart with 200 colours and 20,000
// written rows against a plain run-length pass over the same squares (time and
// bytes), and the progress diff of a 20,000-row follow against a plain set
// difference of the same rows.
import { bench, describe } from 'vitest';
import type { PaletteEntry } from '../src/core';
import type { InstructionPlan, RowPlan } from '../src/instructions';
import { buildSnapshot, changesToSend, elsewhere } from '../src/share';
import { pairedMedians, reportRatio } from './anchor';

const SIDE = 2000;
const cells = new Uint16Array(SIDE * SIDE);
for (let i = 0; i < cells.length; i++) cells[i] = 1 + (Math.floor(i / 7) % 200);
const palette: PaletteEntry[] = Array.from({ length: 200 }, (_, i) => ({
  key: i + 1, name: `Colour ${i + 1}`, abbrev: `C${i + 1}`, rgb: { r: i, g: 255 - i, b: 128 }, symbolId: '', order: i,
}));
const rows = Array.from(
  { length: 20_000 },
  (_, i): RowPlan => ({ number: i + 1, total: 100, expectedTotal: 100, first: { row: i % SIDE, col: 0 }, last: { row: i % SIDE, col: 99 } }) as unknown as RowPlan,
);
const input = {
  pattern: { craft: 'graphghan' as const, grid: { cols: SIDE, rows: SIDE, cellAspect: 1 }, palette, cells },
  result: { rows } as unknown as InstructionPlan,
  line: (row: RowPlan) => `Row ${row.number}: ch 1, sc in each st across (100 sts).`,
  rowNote: () => undefined,
  header: ['Worked in rows.'],
  title: 'Bench',
};

/** The plain pass: runs of equal squares into a byte list, no encoding. */
function plainRuns(): number {
  const out: number[] = [];
  let i = 0;
  while (i < cells.length) {
    let j = i + 1;
    while (j < cells.length && cells[j] === cells[i]) j++;
    out.push(j - i, cells[i]);
    i = j;
  }
  return out.length;
}

{
  let bytes = 0;
  const { figureMs, anchorMs } = pairedMedians(() => (bytes = JSON.stringify(buildSnapshot(input)).length), plainRuns, 3);
  reportRatio('snapshot of 2000 × 2000, 200 colours, 20,000 rows', figureMs, 'plain run-length pass over the squares', anchorMs, 6);
  reportRatio('snapshot size', bytes, 'two bytes a run', plainRuns() * 2, 3, 'bytes');
}

const local = { unit: 'rows' as const, total: 20_000, current: 5, done: Array.from({ length: 10_000 }, (_, i) => i * 2), updatedAt: 1000 };
const base = { unit: 'rows' as const, total: 20_000, current: 7, done: Array.from({ length: 10_000 }, (_, i) => i * 2 + (i % 3 === 0 ? 1 : 0)), updatedAt: 900 };
{
  const { figureMs, anchorMs } = pairedMedians(
    () => {
      const sent = changesToSend(local, base);
      return elsewhere(base, base, sent);
    },
    () => {
      const b = new Set(base.done);
      const l = new Set(local.done);
      return [local.done.filter((r) => !b.has(r)), base.done.filter((r) => !l.has(r))];
    },
    7,
  );
  reportRatio('20,000-row sync diff', figureMs, 'plain set difference of the same rows', anchorMs, 3);
}

describe('share', () => {
  bench('snapshot of a 2000 × 2000 chart', () => void buildSnapshot(input), { iterations: 2, warmupIterations: 0, time: 0 });
});
