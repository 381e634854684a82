// The chart tools' whole-chart passes on 2000 × 2000 squares with 200 colours
// (Enhance on a 1000 × 1000 selection),
// each measured once (the work the worker does) with its peak memory, as a
// ratio to the anchor: one fill of a 4,000,000-square region in the editor.
import { bench, describe } from 'vitest';
import { loadavg } from 'node:os';
import { checkColors, planCloseLines, shade, START_SHADE_OPTIONS, tidy, tidySettingsFor } from '../src/chart-tools';
import { fillAnchorMs } from './fill-anchor';

const SIZE = 2000;
const COLORS = 200;
const palette = Array.from({ length: COLORS }, (_, i) => ({
  key: i + 1, name: `c${i + 1}`, abbrev: '', symbolId: '', order: i,
  rgb: { r: (i * 37) % 256, g: (i * 91) % 256, b: (i * 53) % 256 },
}));

/** Blocks of 40 × 40 in turning colours, a dark grid line every 40 squares with gaps, and a speck every 97 squares. */
function chartCells(): Uint16Array {
  const cells = new Uint16Array(SIZE * SIZE);
  for (let r = 0; r < SIZE; r++) {
    for (let c = 0; c < SIZE; c++) {
      const block = (Math.floor(r / 40) * 50 + Math.floor(c / 40)) % (COLORS - 1);
      cells[r * SIZE + c] = (r % 40 === 0 || c % 40 === 0) && (r + c) % 13 !== 0 ? 1 : block + 2;
    }
  }
  for (let i = 0; i < cells.length; i += 97) cells[i] = 1 + ((i >> 3) % COLORS);
  return cells;
}

function measure(label: string, work: () => unknown, anchor: number): void {
  const peakBefore = process.resourceUsage().maxRSS;
  const t0 = performance.now();
  work();
  const ms = performance.now() - t0;
  const peak = ((process.resourceUsage().maxRSS - peakBefore) * 1024) / 2 ** 20;
  const load = loadavg().map((l) => l.toFixed(2)).join(' ');
  process.stderr.write(
    `[bench] ${label}: ${ms.toFixed(0)} ms, peak memory +${peak.toFixed(0)} MiB; anchor (fill a 4,000,000-square region): ${anchor.toFixed(0)} ms; ` +
      `ratio ${(ms / Math.max(anchor, 1e-6)).toFixed(2)}×; load average ${load}\n`,
  );
}

{
  const anchor = fillAnchorMs();
  const cells = chartCells();
  const grid = { cols: SIZE, rows: SIZE, cells };
  measure('tidy (gentle) of 2000 × 2000, 200 colours', () => tidy({ id: 1, ...grid, cells: cells.slice(), palette, settings: tidySettingsFor('gentle'), craft: 'tapestry' }), anchor);
  measure('close lines of 2000 × 2000, 200 colours', () => planCloseLines(grid, palette, {}), anchor);
  measure('colour check of 2000 × 2000, 200 colours', () => checkColors(grid, palette), anchor);
  const side = 1000;
  const small = new Uint16Array(side * side);
  for (let r = 0; r < side; r++) for (let c = 0; c < side; c++) small[r * side + c] = cells[r * SIZE + c]!;
  const selection = { col: 0, row: 0, cols: side, rows: side, mask: new Uint8Array(side * side).fill(1) };
  measure('Enhance of a 1000 × 1000 selection, 200 colours', () => shade({ grid: { cols: side, rows: side }, cells: small, palette }, selection, START_SHADE_OPTIONS), anchor);
}

describe('chart tools on 4,000,000 squares', () => {
  const cells = chartCells();
  const grid = { cols: SIZE, rows: SIZE, cells };
  bench('colour check', () => void checkColors(grid, palette), { iterations: 2 });
});
