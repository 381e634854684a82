// The document's colour census (recounting only the bands an edit touched)
// against a plain count of the cells, after every edit of a random run that
// mixes strokes, whole-colour changes, layer visibility, marks, canvas
// resizes, undo and redo on flat and layered charts.
import { describe, expect, it } from 'vitest';
import {
  deleteLayer,
  layerStackOf,
  mergeAllLayers,
  noStitchMark,
  replaceColor,
  resizeCanvas,
  setCells,
  setLayersVisible,
  type ChartDocument,
} from '../../../src/core';
import { KEYS, randomChart } from './region-reference';

function plainCount(doc: ChartDocument, key: number): number {
  let n = 0;
  for (const v of doc.pattern.cells) if (v === key) n++;
  return n;
}

function expectCensusRight(doc: ChartDocument, step: string): void {
  for (const key of [0, ...KEYS, 9]) expect(doc.colorCount(key), `key ${key} after ${step}`).toBe(plainCount(doc, key));
}

describe('colour census', () => {
  it.each(Array.from({ length: 16 }, (_, n) => ({ seed: 900 + n, layered: n % 2 === 1 })))('chart $seed (layered: $layered)', ({ seed, layered }) => {
    const { doc, random } = randomChart(seed, layered);
    expectCensusRight(doc, 'opening');
    const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)]!;
    const steps: [string, () => void][] = [
      ['a stroke', () => {
        const n = doc.pattern.cells.length;
        doc.execute(setCells(Array.from({ length: 1 + Math.floor(random() * 6) }, () => Math.floor(random() * n)), pick([0, ...KEYS])));
      }],
      ['replacing a colour', () => doc.execute(replaceColor(pick(KEYS), pick(KEYS)))],
      ['marks', () => doc.execute(noStitchMark([0, Math.floor(random() * doc.pattern.cells.length)]))],
      ['a canvas resize', () => doc.execute(resizeCanvas({ top: pick([-1, 0, 2]), right: pick([-1, 1]) }))],
      ['hiding a layer', () => {
        const stack = layerStackOf(doc.pattern);
        if (stack && stack.layers.length > 1) doc.execute(setLayersVisible({ [pick(stack.layers).id]: random() < 0.5 }));
      }],
      ['deleting a layer', () => {
        const stack = layerStackOf(doc.pattern);
        if (stack && stack.layers.length > 2) doc.execute(deleteLayer(stack.layers[stack.layers.length - 1]!.id));
      }],
      ['merging all layers', () => {
        if (layerStackOf(doc.pattern) && random() < 0.3) doc.execute(mergeAllLayers());
      }],
      ['undo', () => doc.canUndo && doc.undo()],
      ['redo', () => doc.canRedo && doc.redo()],
    ];
    for (let n = 0; n < 40; n++) {
      const [name, run] = pick(steps);
      try {
        run();
      } catch {
        // A refused edit (a chart grown past a size limit, a locked layer) changes nothing.
      }
      expectCensusRight(doc, `step ${n}: ${name}`);
    }
  });
});
