// The region walk, the fill by runs and the same-colour wand against a plain
// per-square reference written here, over a table of random charts (flat and
// layered, with and without a selection) and starting squares.
import { describe, expect, it } from 'vitest';
import {
  addLayer,
  ChartDocument,
  layerStackOf,
  magicWand,
  selectionIndices,
  setCellRuns,
  setCells,
  setLayersVisible,
  SquareRuns,
  walkRegion,
  type Pattern,
  type Selection,
  type StitchLayer,
} from '../../../src/core';
import { seededRandom, smallChart } from './helpers';

const KEYS = [3, 4, 5, 7];

/** The reference region: a breadth-first walk square by square. */
function referenceRegion(values: ArrayLike<number>, cols: number, rows: number, col: number, row: number, o: { everywhere: boolean; diagonals: boolean; limit: Selection | null }): number[] {
  const inside = (c: number, r: number) => {
    const l = o.limit;
    if (!l) return true;
    const lc = c - l.col, lr = r - l.row;
    return lc >= 0 && lr >= 0 && lc < l.cols && lr < l.rows && l.mask[lr * l.cols + lc] === 1;
  };
  if (!inside(col, row)) return [];
  const value = values[row * cols + col];
  if (o.everywhere) {
    const out: number[] = [];
    for (let i = 0; i < cols * rows; i++) if (values[i] === value && inside(i % cols, Math.floor(i / cols))) out.push(i);
    return out;
  }
  const seen = new Set<number>([row * cols + col]);
  const queue = [[col, row]];
  const steps = [[1, 0], [-1, 0], [0, 1], [0, -1], ...(o.diagonals ? [[1, 1], [1, -1], [-1, 1], [-1, -1]] : [])];
  while (queue.length) {
    const [c, r] = queue.shift()!;
    for (const [dc, dr] of steps) {
      const nc = c! + dc!, nr = r! + dr!;
      const i = nr * cols + nc;
      if (nc < 0 || nr < 0 || nc >= cols || nr >= rows || seen.has(i) || values[i] !== value || !inside(nc, nr)) continue;
      seen.add(i);
      queue.push([nc, nr]);
    }
  }
  return [...seen].sort((a, b) => a - b);
}

/** A chart of blotches of a few colours (so regions are large and winding), with optional layers. */
function randomChart(seed: number, layered: boolean): { pattern: Pattern; doc: ChartDocument; random: () => number } {
  const random = seededRandom(seed);
  const cols = 3 + Math.floor(random() * 20), rows = 3 + Math.floor(random() * 20);
  const pattern = smallChart({ cols, rows, keys: KEYS });
  const paint = (cells: Uint16Array, zeros: number) => {
    for (let i = 0; i < cells.length; i++) {
      const left = i % cols > 0 ? cells[i - 1]! : 0;
      cells[i] = random() < 0.5 && i > 0 ? left : random() < zeros ? 0 : KEYS[Math.floor(random() * KEYS.length)]!;
    }
  };
  paint(pattern.cells, 0.2);
  const doc = new ChartDocument(pattern);
  if (layered) {
    for (let n = 0; n < 3; n++) doc.execute(addLayer());
    const stack = layerStackOf(doc.pattern)!;
    const stitch = stack.layers.filter((l): l is StitchLayer => l.kind === 'stitch');
    for (const l of stitch.slice(1)) {
      const cells = new Uint16Array(cols * rows);
      paint(cells, 0.7);
      doc.setActiveLayer(l.id);
      doc.execute(setCells(Array.from(cells.keys()).filter((i) => cells[i] !== 0), KEYS[Math.floor(random() * KEYS.length)]!));
    }
    if (random() < 0.5) doc.execute(setLayersVisible({ [stitch[3]!.id]: false }));
    doc.setActiveLayer(stitch[1 + Math.floor(random() * 2)]!.id);
  }
  return { pattern: doc.pattern, doc, random };
}

function randomLimit(random: () => number, cols: number, rows: number): Selection | null {
  if (random() < 0.5) return null;
  const col = Math.floor(random() * cols), row = Math.floor(random() * rows);
  const w = 1 + Math.floor(random() * (cols - col)), h = 1 + Math.floor(random() * (rows - row));
  const mask = new Uint8Array(w * h).map(() => (random() < 0.8 ? 1 : 0));
  return { col, row, cols: w, rows: h, mask };
}

const layerCells = (pattern: Pattern) => layerStackOf(pattern)?.layers.map((l) => (l.kind === 'stitch' ? Array.from(l.cells) : l.id));

const cases = Array.from({ length: 60 }, (_, n) => ({ seed: 1000 + n, layered: n % 2 === 1 }));

describe('region walk, fill by runs and wand against a per-square reference', () => {
  it.each(cases)('chart $seed (layered: $layered)', ({ seed, layered }) => {
    const { pattern, doc, random } = randomChart(seed, layered);
    const { cols, rows } = pattern.grid;
    for (let trial = 0; trial < 4; trial++) {
      const options = { everywhere: random() < 0.25, diagonals: random() < 0.4, limit: randomLimit(random, cols, rows) };
      const col = Math.floor(random() * cols), row = Math.floor(random() * rows);
      const values = doc.pattern.cells.slice();
      const expected = referenceRegion(values, cols, rows, col, row, options);

      const runs = new SquareRuns(cols, rows);
      walkRegion(values, col, row, options, runs);
      expect(Array.from(runs.indices())).toEqual(expected);
      expect(runs.size).toBe(expected.length);

      if (!options.limit && !options.diagonals) {
        const wand = magicWand(values, cols, rows, col, row, { contiguous: !options.everywhere });
        expect(selectionIndices(wand, cols, rows)).toEqual(expected);
      }

      // The fill paints the active layer where nothing visible above covers it.
      const key = KEYS[Math.floor(random() * KEYS.length)]!;
      const before = { cells: Array.from(doc.pattern.cells), layers: layerCells(doc.pattern) };
      const stack = layerStackOf(doc.pattern);
      const want = { flat: values.slice(), layers: stack?.layers.map((l) => (l.kind === 'stitch' ? l.cells.slice() : null)) };
      if (stack) {
        const at = stack.indexOf(doc.activeLayerId!);
        const target = want.layers![at]!;
        for (const i of expected) {
          const hidden = stack.layers.slice(at + 1).some((l) => l.kind === 'stitch' && l.visible && l.cells[i] !== 0);
          if (!hidden) target[i] = key;
        }
        const copy = stack.layers.map((l, li) => (l.kind === 'stitch' ? { ...l, cells: want.layers![li]! } : l));
        want.flat = new Uint16Array(values.length);
        for (const l of copy) if (l.kind === 'stitch' && l.visible) l.cells.forEach((v, i) => v !== 0 && (want.flat[i] = v));
      } else {
        for (const i of expected) want.flat[i] = key;
      }
      const changed = doc.execute(setCellRuns(runs.sorted(), key, 'floodFill'));
      expect(Array.from(doc.pattern.cells)).toEqual(Array.from(want.flat));
      if (stack) expect(layerCells(doc.pattern)).toEqual(want.layers!.map((c, li) => (c ? Array.from(c) : stack.layers[li]!.id)));
      if (!changed) continue;
      doc.undo();
      expect(Array.from(doc.pattern.cells)).toEqual(before.cells);
      expect(layerCells(doc.pattern)).toEqual(before.layers);
      doc.redo();
      expect(Array.from(doc.pattern.cells)).toEqual(Array.from(want.flat));
    }
  });

  it('keeps the fill history compact: one value per changed square at most, one number when all were alike', () => {
    const pattern = smallChart({ cols: 200, rows: 200, keys: KEYS });
    pattern.cells.fill(3);
    const doc = new ChartDocument(pattern);
    const runs = new SquareRuns(200, 200);
    walkRegion(doc.pattern.cells, 5, 5, {}, runs);
    expect(runs.length).toBe(200);
    const record = setCellRuns(runs.sorted(), 4, 'floodFill').apply({ pattern: doc.pattern, selection: null }, { allocatePaletteKey: () => 1, notePaletteKey: () => {} }) as unknown as {
      runs: Uint32Array;
      oldValues: unknown;
    };
    expect(record.oldValues).toBe(3);
    expect(record.runs.byteLength).toBeLessThanOrEqual(200 * 8);
  });
});
