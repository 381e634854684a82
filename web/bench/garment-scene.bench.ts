// The assembled garment: the zip hoodie's scene built from its drafted charts
// and painted with both views at twice the preview's size; and looking for
// garments saved as separate files among 400 chart files (the files' reading
// stands in for the worker), with the longest stretch the page thread is held
// printed once. Figures are printed, never asserted.
import { bench, describe } from 'vitest';
import type { Pattern } from '../src/core';
import type { ChartReadResult } from '../src/format';
import { draftGarmentAsWorn, garmentTemplate, type GarmentInput } from '../src/garment';
import { buildGarmentScene, renderGarmentScene } from '../src/garment/scene';
import { findSeparateSets, type CombineSources } from '../src/pattern-maker/combine';

const hoodie = garmentTemplate('zip-hood-hoodie')!;
const input: GarmentInput = { size: 'M', chartOrientation: 'asWorn' };
const made = draftGarmentAsWorn(hoodie, input);
const charts: Record<string, Pattern> = Object.fromEntries(made.patterns.pieces.map((p) => [p.piece.id, p.pattern]));
const ref = { garmentId: 'zip-hood-hoodie', size: 'M', input };

/** 400 chart files: the hoodie's pieces over and over, in sets of their own. */
function sources(): { src: CombineSources; longest: () => number } {
  const paths = Array.from({ length: 400 }, (_, i) => `/q/Zip hoodie · M · Piece ${i}.quillora`);
  const pieces = Object.values(charts);
  let lastBack = performance.now();
  let longest = 0;
  const worker = <T>(value: T): Promise<T> => {
    longest = Math.max(longest, performance.now() - lastBack);
    return new Promise((resolve) => setTimeout(() => {
      lastBack = performance.now();
      resolve(value);
    }, 0));
  };
  const src: CombineSources = {
    tabs: () => [],
    files: {
      chartsFolder: () => worker('/q'),
      listCharts: () => worker(paths),
      basename: async (p) => p.split('/').pop()!,
      read: (p) => worker(new TextEncoder().encode(p)),
      stat: () => worker({ mtimeMs: 1 }),
    },
    recents: { list: () => [] },
    readChart: (b) => {
      const i = Number(/Piece (\d+)/.exec(new TextDecoder().decode(b))![1]);
      const pattern = pieces[i % pieces.length]!;
      const rec = pattern.extensions['quillora.patternMaker'] as Record<string, unknown>;
      const copy = { ...pattern, extensions: { ...pattern.extensions, 'quillora.patternMaker': { ...rec, setId: `set-${Math.floor(i / pieces.length)}` } } };
      return worker({ pattern: copy, assets: new Map(), extraEntries: new Map(), readOnly: false, garment: null } as unknown as ChartReadResult);
    },
    fileKey: (p) => p,
    garmentName: () => 'Zip hoodie',
    log: { warn: () => undefined, info: () => undefined },
  };
  return { src, longest: () => longest };
}

{
  const probe = sources();
  const t0 = performance.now();
  const found = await findSeparateSets(probe.src);
  console.log(`finding sets in 400 files: ${(performance.now() - t0).toFixed(0)} ms, ${found.length} sets, longest page-thread block ${probe.longest().toFixed(1)} ms`);
}

describe('assembled garment', () => {
  bench('zip hoodie: scene build plus render, both views at 2× (1400 × 1200)', () => {
    const answer = buildGarmentScene(ref, charts)!;
    renderGarmentScene(answer.scene, charts, { view: 'both', width: 1400, height: 1200, ratio: 2, ink: { r: 128, g: 122, b: 116 } });
  });
  bench('finding sets in 400 files', async () => {
    await findSeparateSets(sources().src);
  });
});
