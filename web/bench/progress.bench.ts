// Progress tracking on a chart of 2,000 rows: the view's rows written again
// after one square changes, one Next at key-repeat speed (with the store's
// write), and carrying the record over an inserted row. Each figure against
// an anchor run in the same pass.
import { bench, describe } from 'vitest';
import { ChartDocument, createPattern, setCells, type PaletteEntry } from '../src/core';
import { instructionsOutcome, outcomeNow } from '../src/editor/panels/instructions-view';
import { followEdit } from '../src/editor/progress-follow';
import { tryInstructions } from '../src/instructions';
import { ProgressStore, ProgressTracker, type ProgressRecord } from '../src/progress';
import { pairedMedians, reportRatio } from './anchor';

const ROWS = 2000;
const COLS = 120;
const palette: PaletteEntry[] = Array.from({ length: 40 }, (_, i) => ({
  key: i + 1, name: `Colour ${i + 1}`, abbrev: '', rgb: { r: i * 6, g: 255 - i * 6, b: (i * 7) % 256 }, symbolId: '', order: i,
}));
const pattern = createPattern({ craft: 'graphghan', cols: COLS, rows: ROWS, palette });
for (let r = 0; r < ROWS; r++) {
  for (let c = 0; c < COLS; c++) pattern.cells[r * COLS + c] = ((Math.floor(r / 10) * 3 + Math.floor(c / 12)) % 40) + 1;
}
const doc = new ChartDocument(pattern);

let flip = 0;
{
  const { figureMs, anchorMs } = pairedMedians(
    () => {
      doc.execute(setCells([flip++ % COLS], (flip % 40) + 1));
      return instructionsOutcome(doc);
    },
    () => tryInstructions(doc.pattern),
    3,
  );
  reportRatio(`progress view rows written again after one square changes, ${ROWS} rows`, figureMs, 'tryInstructions alone', anchorMs, 1.5);
}

// Key repeat sends about 30 presses a second; a Next that takes longer than a frame drops one.
{
  const storage = { readText: async () => null, writeText: async () => undefined, remove: async () => undefined };
  const store = new ProgressStore(storage);
  const tracker = new ProgressTracker(store, { kind: 'chart', key: '/bench.qlc', name: 'bench' }, 'rows', ROWS);
  let dropped = 0;
  const steps = 300;
  const t0 = performance.now();
  for (let k = 0; k < steps; k++) {
    const s = performance.now();
    tracker.next();
    if (performance.now() - s > 1000 / 60) dropped++;
  }
  const ms = (performance.now() - t0) / steps;
  reportRatio(`one Next at key-repeat speed: ${dropped} of ${steps} frames dropped; one Next`, ms, 'one frame', 1000 / 60, 0.25);
}

// A row put in at the top: every row's identity mapped onto the new rows.
{
  const outcome = outcomeNow(doc.pattern);
  const before = outcome.kind === 'rows' ? outcome.rows.plan.rows : [];
  const shift = (r: (typeof before)[number]) => ({ ...r, chartRow: (r.chartRow ?? 0) + 1, first: { ...r.first, row: r.first.row + 1 }, last: { ...r.last, row: r.last.row + 1 } });
  const after = [...before.map(shift), { ...before[0]!, chartRow: 0 }];
  const record: ProgressRecord = { unit: 'rows', total: before.length, current: 500, done: Array.from({ length: 1000 }, (_, i) => i), updatedAt: 0 };
  const lines = { row: (i: number) => i + 1, col: (i: number) => i };
  const indices = Array.from({ length: before.length }, (_, i) => i);
  const { figureMs, anchorMs } = pairedMedians(
    () => followEdit({ record, before, after, sameShape: true, lines, pieces: false, now: 0 }),
    () => indices.map((i) => i + 1),
  );
  reportRatio(`remapping the record over an inserted row, ${ROWS} rows`, figureMs, 'a plain array map of the same indices', anchorMs, 200);
}

describe('progress tracking', () => {
  const tracker = new ProgressTracker(new ProgressStore(null), { kind: 'chart', key: '/bench.qlc', name: 'bench' }, 'rows', ROWS);
  bench('one Next and one Back', () => {
    tracker.next();
    tracker.back();
  });
});
