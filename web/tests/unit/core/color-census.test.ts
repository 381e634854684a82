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
  ColorCensus,
  createPattern,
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

describe('colour census of large keys', () => {
  // Keys either side of where the count tables first grow, up to the largest a square can hold.
  const KEYS_WIDE = [1, 255, 256, 257, 511, 512, 4097, 65535];

  it('counts every key, first and after band edits bring larger ones', () => {
    const cols = 40, rows = 40;
    const cells = new Uint16Array(cols * rows);
    for (let i = 0; i < cells.length; i++) cells[i] = i % 7 === 0 ? KEYS_WIDE[i % KEYS_WIDE.length]! : 0;
    const pattern = createPattern({ craft: 'graphghan', cols, rows, palette: [], id: 'wide', now: new Date(0) });
    pattern.cells.set(cells);
    const census = new ColorCensus();
    const plain = (key: number) => pattern.cells.reduce((n, v) => n + (v === key ? 1 : 0), 0);
    const check = (step: string) => {
      for (const key of [0, ...KEYS_WIDE, 2, 300, 65534]) expect(census.count(pattern, key), `key ${key} ${step}`).toBe(plain(key));
    };
    pattern.cells.fill(0);
    check('with every square empty');
    pattern.cells.set(cells);
    census.note([{ kind: 'cells', dirty: { col: 0, row: 0, cols, rows } }]);
    check('on the first count');
    // A band of small keys gains a key past every table length so far; another loses its large ones.
    pattern.cells.fill(40000, 17 * cols, 17 * cols + 5);
    pattern.cells.fill(3, 33 * cols, 35 * cols);
    census.note([{ kind: 'cells', dirty: { col: 0, row: 17, cols, rows: 1 } }, { kind: 'cells', dirty: { col: 0, row: 33, cols, rows: 2 } }]);
    check('after edits');
    expect(census.count(pattern, 65536)).toBe(0);
    expect(census.count(pattern, -1)).toBe(0);
  });
});
