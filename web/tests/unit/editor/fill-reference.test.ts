// The bucket through the editor controller (region walk, routing to the
// active layer, one history step) against the plain per-square reference,
// over random charts and starting squares; its undo restores every square.
import { describe, expect, it } from 'vitest';
import { KEYS, layerCells, randomChart, referenceFill, referenceRegion } from '../core/region-reference';
import { rig } from './harness';

describe('bucket fill and its undo against a per-square reference', () => {
  it.each(Array.from({ length: 24 }, (_, n) => ({ seed: 500 + n, layered: n % 3 !== 0 })))('chart $seed (layered: $layered)', ({ seed, layered }) => {
    const { pattern, doc, random } = randomChart(seed, layered);
    const r = rig({ pattern });
    // The layer the chart was drawn with stays the one painted on.
    if (layered) r.doc.setActiveLayer(doc.activeLayerId!);
    const { cols, rows } = pattern.grid;
    for (let trial = 0; trial < 4; trial++) {
      const everywhere = random() < 0.3;
      const col = Math.floor(random() * cols), row = Math.floor(random() * rows);
      const key = KEYS[Math.floor(random() * KEYS.length)]!;
      const values = r.doc.pattern.cells.slice();
      const region = values[row * cols + col] === key ? [] : referenceRegion(values, cols, rows, col, row, { everywhere, diagonals: false, limit: null });
      const before = { cells: Array.from(r.doc.pattern.cells), layers: layerCells(r.doc.pattern), steps: r.doc.history.position };
      const want = referenceFill(r.doc, region, key);
      r.ctl.selectColor(key);
      const changed = r.ctl.fillAt(col, row, everywhere);
      expect(Array.from(r.doc.pattern.cells)).toEqual(Array.from(want.flat));
      expect(layerCells(r.doc.pattern)).toEqual(want.layers);
      if (!changed) continue;
      expect(r.doc.history.position).toBe(before.steps + 1);
      r.doc.undo();
      expect(Array.from(r.doc.pattern.cells)).toEqual(before.cells);
      expect(layerCells(r.doc.pattern)).toEqual(before.layers);
      r.doc.redo();
    }
  });
});
