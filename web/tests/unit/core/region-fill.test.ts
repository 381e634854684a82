// The region walk, the fill by runs and the same-colour wand against a plain
// per-square reference written here, over a table of random charts (flat and
// layered, with and without a selection) and starting squares.
import { describe, expect, it } from 'vitest';
import { ChartDocument, magicWand, selectionIndices, setCellRuns, SquareRuns, walkRegion } from '../../../src/core';
import { seededRandom, smallChart } from './helpers';
import { KEYS, layerCells, randomChart, randomLimit, referenceFill, referenceRegion } from './region-reference';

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
      const want = referenceFill(doc, expected, key);
      const changed = doc.execute(setCellRuns(runs.sorted(), key, 'floodFill'));
      expect(Array.from(doc.pattern.cells)).toEqual(Array.from(want.flat));
      expect(layerCells(doc.pattern)).toEqual(want.layers);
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

  // Shapes where a run is reached from several others or the walk turns back
  // on itself: combs open up and down, a spiral, a one-wide maze of two values,
  // a checkerboard (only corners touch) and a grid full of one value.
  const shapes: { name: string; cols: number; rows: number; at: (c: number, r: number, random: () => number) => number }[] = [
    { name: 'comb open at the top', cols: 31, rows: 17, at: (c, r) => (r === 16 || c % 4 === 0 || (r === 0 && c % 8 === 2) ? 3 : 4) },
    { name: 'comb open at the bottom', cols: 31, rows: 17, at: (c, r) => (r === 0 || c % 4 === 0 ? 3 : 4) },
    { name: 'spiral', cols: 21, rows: 21, at: (c, r) => {
      const ring = Math.min(c, r, 20 - c, 20 - r);
      return ring % 2 === 0 && !(c === ring + 1 && r === ring && ring < 10) ? 3 : 4;
    } },
    { name: 'two-value maze', cols: 40, rows: 25, at: (_c, _r, random) => (random() < 0.45 ? 3 : 4) },
    { name: 'checkerboard', cols: 12, rows: 9, at: (c, r) => ((c + r) % 2 === 0 ? 3 : 4) },
    { name: 'one value', cols: 50, rows: 7, at: () => 3 },
  ];
  const shapeCases = shapes.flatMap((shape) => [false, true].map((diagonals) => ({ ...shape, diagonals })));

  it.each(shapeCases)('$name (corners: $diagonals): every square and several seeds into one run list', ({ cols, rows, at, diagonals }) => {
    const random = seededRandom(cols * 1000 + rows);
    const values = new Uint16Array(cols * rows);
    for (let r = 0; r < rows; r++) for (let c = 0; c < cols; c++) values[r * cols + c] = at(c, r, random);
    const options = { everywhere: false, diagonals, limit: null };
    for (let i = 0; i < values.length; i += 7) {
      const runs = new SquareRuns(cols, rows);
      walkRegion(values, i % cols, Math.floor(i / cols), options, runs);
      expect(Array.from(runs.indices())).toEqual(referenceRegion(values, cols, rows, i % cols, Math.floor(i / cols), options));
    }
    // Seeds walked into one list take each square once: the union of their regions.
    const runs = new SquareRuns(cols, rows);
    const union = new Set<number>();
    for (const i of [0, values.length - 1, Math.floor(values.length / 2), 1]) {
      walkRegion(values, i % cols, Math.floor(i / cols), options, runs);
      for (const k of referenceRegion(values, cols, rows, i % cols, Math.floor(i / cols), options)) union.add(k);
    }
    expect(Array.from(runs.indices())).toEqual([...union].sort((a, b) => a - b));
    expect(runs.size).toBe(union.size);

    // Walks of other kinds into the same list, before or after, still take each square once.
    const last = values.length - 1;
    const everywhere = { ...options, everywhere: true };
    const expected = [...new Set([...referenceRegion(values, cols, rows, 0, 0, everywhere), ...referenceRegion(values, cols, rows, last % cols, Math.floor(last / cols), options)])].sort((a, b) => a - b);
    for (const order of [[options, everywhere], [everywhere, options]]) {
      const mixed = new SquareRuns(cols, rows);
      walkRegion(values, order[0] === options ? last % cols : 0, order[0] === options ? Math.floor(last / cols) : 0, order[0]!, mixed);
      walkRegion(values, order[1] === options ? last % cols : 0, order[1] === options ? Math.floor(last / cols) : 0, order[1]!, mixed);
      expect(Array.from(mixed.indices())).toEqual(expected);
      expect(mixed.size).toBe(expected.length);
    }
  });
});
