import { bench, describe } from 'vitest';
import { createPattern, type CraftId, type PaletteEntry } from '../src/core';
import { generateInstructions, instructionsText, rowFormatter, type InstructionPlan } from '../src/instructions';

const palette: PaletteEntry[] = Array.from({ length: 200 }, (_, i) => ({
  key: i + 1,
  name: `Colour ${i + 1}`,
  abbrev: '',
  rgb: { r: i, g: 255 - i, b: (i * 7) % 256 },
  symbolId: '',
  order: i,
}));

/** The largest chart with 200 colours in bands a few squares wide, as a photo conversion leaves them. */
function bigChart(craft: CraftId) {
  const chart = createPattern({ craft, cols: 2000, rows: 2000, palette });
  for (let r = 0; r < 2000; r++) {
    for (let c = 0; c < 2000; c++) chart.cells[r * 2000 + c] = ((Math.floor(r / 20) * 7 + Math.floor(c / 15)) % 200) + 1;
  }
  return chart;
}

/** 1000 × 1000 cut by No stitch lines into 20 × 10 blocks, each with a hole: 200 pieces. */
function shapedChart() {
  const chart = createPattern({ craft: 'graphghan', cols: 1000, rows: 1000, palette });
  const mask = new Uint8Array(1000 * 1000);
  for (let r = 0; r < 1000; r++) {
    for (let c = 0; c < 1000; c++) {
      const i = r * 1000 + c;
      const br = r % 50;
      const bc = c % 100;
      const border = br === 49 || bc === 99;
      const hole = br >= 20 && br < 30 && bc >= 40 && bc < 60;
      if (border || hole) mask[i] = 1;
      else chart.cells[i] = ((Math.floor(r / 5) + Math.floor(c / 10)) % 200) + 1;
    }
  }
  return { chart, mask };
}

/** The process's peak resident size so far, in MB: each figure is the peak up to the end of that run. */
const peakMb = () => process.resourceUsage().maxRSS / 1024;

function measure(name: string, run: () => unknown): void {
  const start = performance.now();
  const kept = run();
  const ms = performance.now() - start;
  console.log(`[bench] ${name}: ${ms.toFixed(0)} ms, peak ${peakMb().toFixed(0)} MB`);
  void kept;
}

const graphghan = bigChart('graphghan');
const c2c = bigChart('c2c');
const shaped = shapedChart();
const planAndText = (chart: ReturnType<typeof bigChart>, noStitch?: { mask: Uint8Array }) => {
  const plan = generateInstructions(chart, noStitch ? { noStitch } : {});
  return { plan, text: instructionsText(plan) };
};

console.log(`[bench] charts built: peak ${peakMb().toFixed(0)} MB`);
const shapedResult = planAndText(shaped.chart, shaped);
console.log(`[bench] shaped 1000 × 1000: ${shapedResult.plan.pieces?.length} pieces, ${shapedResult.plan.rows.length} rows`);
measure('shaped 1000 × 1000 into 200 pieces: plan + text', () => planAndText(shaped.chart, shaped));
measure('graphghan 2000 × 2000, 200 colours: plan + text', () => planAndText(graphghan));
measure('C2C 2000 × 2000, 200 colours: plan + text', () => planAndText(c2c));

describe('written instructions', () => {
  bench('graphghan 2000 × 2000, 200 colours: plan + text', () => void planAndText(graphghan), { iterations: 3, time: 0, warmupIterations: 0 });
  bench('C2C 2000 × 2000, 200 colours: plan + text', () => void planAndText(c2c), { iterations: 3, time: 0, warmupIterations: 0 });
  bench('shaped 1000 × 1000 into 200 pieces: plan + text', () => void planAndText(shaped.chart, shaped), { iterations: 3, time: 0, warmupIterations: 0 });

  // Stepping through rows in the panel formats one row at a time.
  const plan: InstructionPlan = shapedResult.plan;
  const formatter = rowFormatter(plan);
  let i = 0;
  bench('one row formatted while stepping', () => {
    const row = plan.rows[i++ % plan.rows.length]!;
    void (formatter.prefix(row) + formatter.line(row));
  });
});
