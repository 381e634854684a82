// The region walk, the fill by runs and the same-colour wand against a plain
// per-square reference written here, over a table of random charts (flat and
// layered, with and without a selection) and starting squares.
import { describe, expect, it } from 'vitest';
import { ChartDocument, magicWand, selectionIndices, setCellRuns, SquareRuns, walkRegion } from '../../../src/core';
import { smallChart } from './helpers';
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
});
