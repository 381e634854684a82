// The garment pattern maker: a whole 5X jacket at the finest gauge drafted to
// charts, and what the wizard runs on every keystroke (validation plus the
// geometry summary). Figures are printed, never asserted.
import { bench, describe } from 'vitest';
import { draftGarment, garmentIllustration, garmentTemplate, jacketGeometrySummary, validateJacket, type GarmentInput } from '../src/garment';
import { generateInstructions, instructionsText } from '../src/instructions';
import { usedAfterGc } from './gc';

const jacket = garmentTemplate('varsity-jacket-mens')!;
const finest: GarmentInput = { size: '5X', gauge: { stitchesPer4in: 40, rowsPer4in: 48 } };

const womens = garmentTemplate('varsity-jacket-womens')!;
const womensCupD: GarmentInput = { size: '4X', cup: 'D', gauge: { stitchesPer4in: 40, rowsPer4in: 48 } };
const pullover = garmentTemplate('pullover-sweater-mens')!;
const pulloverFinest: GarmentInput = { size: '5X', gauge: { stitchesPer4in: 60, rowsPer4in: 60 } };
const hoodie = garmentTemplate('zip-hood-hoodie')!;
const hoodieFinest: GarmentInput = { size: '5X', gauge: { stitchesPer4in: 30, rowsPer4in: 30 }, letterChest: 'ABC', letterSleeve: '7' };

// One draft measured on its own: time and the peak of memory held while it runs.
function measureOnce(label: string, run: () => ReturnType<typeof draftGarment>): void {
  const before = usedAfterGc();
  const peakBefore = process.resourceUsage().maxRSS;
  const t0 = performance.now();
  const result = run();
  const ms = performance.now() - t0;
  const held = usedAfterGc() - before;
  const peakGrowth = ((process.resourceUsage().maxRSS - peakBefore) * 1024) / 2 ** 20;
  const squares = result.patterns.pieces.reduce((n, p) => n + p.pattern.cells.length + (p.bust?.pattern.cells.length ?? 0), 0);
  console.log(
    `[bench] draftGarment ${label} to ${result.patterns.pieces.length} charts (${squares} squares): ${ms.toFixed(0)} ms, ` +
      `peak +${peakGrowth.toFixed(0)} MB resident, result holds ${(held / 2 ** 20).toFixed(1)} MB`,
  );
}
measureOnce('5X jacket at 40 x 48', () => draftGarment(jacket, finest));
measureOnce("4X women's jacket cup D at 40 x 48", () => draftGarment(womens, womensCupD));
measureOnce('5X pullover at 60 x 60', () => draftGarment(pullover, pulloverFinest));
measureOnce('5X zip hoodie at 30 x 30', () => draftGarment(hoodie, hoodieFinest));

describe('garment pattern maker', () => {
  bench('draftGarment: 5X jacket at 40 x 48 stitches and rows, to charts', () => {
    draftGarment(jacket, finest);
  }, { iterations: 5 });

  bench("draftGarment: 4X women's jacket cup D at 40 x 48, to charts", () => {
    draftGarment(womens, womensCupD);
  }, { iterations: 5 });

  bench('draftGarment: 5X pullover at 60 x 60, to charts', () => {
    draftGarment(pullover, pulloverFinest);
  }, { iterations: 5 });

  bench('draftGarment: 5X zip hoodie at 30 x 30, to charts', () => {
    draftGarment(hoodie, hoodieFinest);
  }, { iterations: 5 });

  // Each keystroke changes a number, so every call misses the geometry cache as a typed value would.
  let chest = 40;
  bench('validate + geometry summary per change', () => {
    chest = chest >= 60 ? 40 : chest + 0.1;
    const input: GarmentInput = { size: 'L', measurements: { chest } };
    validateJacket(input);
    jacketGeometrySummary(input);
  });

  let bust = 36;
  bench("women's jacket validate + finished measurements per change", () => {
    bust = bust >= 50 ? 36 : bust + 0.1;
    const input: GarmentInput = { size: 'L', cup: 'D', measurements: { bust } };
    womens.validate!(input);
    womens.finishedMeasurements!(input);
  });

  let hoodieChest = 36;
  bench('zip hoodie validate + illustration per change', () => {
    hoodieChest = hoodieChest >= 56 ? 36 : hoodieChest + 0.1;
    const input: GarmentInput = { size: 'L', measurements: { ...hoodie.prefill('L'), chest: hoodieChest } };
    hoodie.validate!(input);
    garmentIllustration('zip-hood-hoodie', input);
  });

  let womensBust = 36;
  bench("women's jacket validate + illustration per change", () => {
    womensBust = womensBust >= 50 ? 36 : womensBust + 0.1;
    const input: GarmentInput = { size: 'L', cup: 'D', measurements: { ...womens.prefill('L'), bust: womensBust } };
    womens.validate!(input);
    garmentIllustration('varsity-jacket-womens', input);
  });
});

// What the wizard's colour and review steps redo on each change: the draft with its yarn estimate and written rows.
const pants = garmentTemplate('lounge-pants-adult')!;
const hoodieDefault: GarmentInput = { size: '5X' };
/** Every piece's rows written out, as the review step shows them. */
const withWording = (result: ReturnType<typeof draftGarment>) => {
  for (const { pattern } of result.patterns.pieces) {
    try {
      instructionsText(generateInstructions(pattern));
    } catch {
      // A piece the wording refuses costs its check and nothing more.
    }
  }
};
describe('garment drafts with their yarn estimate and written rows', () => {
  // A new hip each call misses the solved-pants memo, as a typed measurement would.
  let hip = 40;
  bench('adult lounge pants M, solved cold', () => {
    hip = hip >= 42 ? 40 : hip + 0.01;
    withWording(draftGarment(pants, { size: 'M', drawstring: true, measurements: { hip } }));
  }, { iterations: 10 });

  bench('adult lounge pants M, from the memo', () => {
    withWording(draftGarment(pants, { size: 'M', drawstring: true }));
  }, { iterations: 20 });

  bench('5X zip hoodie at its own gauge', () => {
    withWording(draftGarment(hoodie, hoodieDefault));
  }, { iterations: 10 });
});
