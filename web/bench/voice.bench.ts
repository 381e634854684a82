import { bench, describe } from 'vitest';
import { createPattern, type PaletteEntry } from '../src/core';
import { generateInstructions, rowFormatter, spokenRow } from '../src/instructions';

const palette: PaletteEntry[] = Array.from({ length: 60 }, (_, i) => ({
  key: i + 1,
  name: `Colour ${i + 1}`,
  abbrev: '',
  rgb: { r: i * 4, g: 255 - i * 4, b: (i * 7) % 256 },
  symbolId: '',
  order: i,
}));

/** 2000 rows of 300 squares in bands a few squares wide. */
function chartOfRows() {
  const chart = createPattern({ craft: 'graphghan', cols: 300, rows: 2000, palette });
  for (let r = 0; r < 2000; r++) {
    for (let c = 0; c < 300; c++) chart.cells[r * 300 + c] = ((Math.floor(r / 20) * 7 + Math.floor(c / 6)) % 60) + 1;
  }
  return chart;
}

const plan = generateInstructions(chartOfRows());
const formatter = rowFormatter(plan);
const time = (run: () => void): number => {
  const start = performance.now();
  run();
  return performance.now() - start;
};
const written = time(() => {
  for (const row of plan.rows) formatter.line(row);
});
const spoken = time(() => {
  for (const row of plan.rows) spokenRow(plan, row);
});
const rows = plan.rows.length;
console.log(
  `[bench] spoken rows: ${(spoken / rows).toFixed(3)} ms per row, written ${(written / rows).toFixed(3)} ms per row, ratio ${(spoken / written).toFixed(2)} (${rows} rows)`,
);

describe('spoken rows of a 2000-row chart', () => {
  bench('written lines', () => {
    for (const row of plan.rows) formatter.line(row);
  }, { iterations: 3 });
  bench('spoken forms', () => {
    for (const row of plan.rows) spokenRow(plan, row);
  }, { iterations: 3 });
});
