// The garment pattern maker: a whole 5X jacket at the finest gauge drafted to
// charts, and what the wizard runs on every keystroke (validation plus the
// geometry summary). Figures are printed, never asserted.
import { bench, describe } from 'vitest';
import { draftGarment, garmentTemplate, jacketGeometrySummary, validateJacket, type GarmentInput } from '../src/garment';
import { usedAfterGc } from './gc';

const jacket = garmentTemplate('varsity-jacket-mens')!;
const finest: GarmentInput = { size: '5X', gauge: { stitchesPer4in: 40, rowsPer4in: 48 } };

// One draft measured on its own: time and the peak of memory held while it runs.
{
  const before = usedAfterGc();
  const peakBefore = process.resourceUsage().maxRSS;
  const t0 = performance.now();
  const result = draftGarment(jacket, finest);
  const ms = performance.now() - t0;
  const held = usedAfterGc() - before;
  const peakGrowth = ((process.resourceUsage().maxRSS - peakBefore) * 1024) / 2 ** 20;
  const squares = result.patterns.pieces.reduce((n, p) => n + p.pattern.cells.length, 0);
  console.log(
    `[bench] draftGarment 5X jacket at 40 x 48 to ${result.patterns.pieces.length} charts (${squares} squares): ${ms.toFixed(0)} ms, ` +
      `peak +${peakGrowth.toFixed(0)} MB resident, result holds ${(held / 2 ** 20).toFixed(1)} MB`,
  );
}

describe('garment pattern maker', () => {
  bench('draftGarment: 5X jacket at 40 x 48 stitches and rows, to charts', () => {
    draftGarment(jacket, finest);
  }, { iterations: 5 });

  // Each keystroke changes a number, so every call misses the geometry cache as a typed value would.
  let chest = 40;
  bench('validate + geometry summary per change', () => {
    chest = chest >= 60 ? 40 : chest + 0.1;
    const input: GarmentInput = { size: 'L', measurements: { chest } };
    validateJacket(input);
    jacketGeometrySummary(input);
  });
});
