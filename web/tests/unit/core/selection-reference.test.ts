// Selections clipped and trimmed, and areas copied and pasted, against plain
// per-square references written here, over random charts and selections that
// reach past the edges.
import { describe, expect, it } from 'vitest';
import { ChartDocument, copyBlock, normalizeSelection, pasteBlock, type Selection } from '../../../src/core';
import { seededRandom, smallChart } from './helpers';

/** The chart squares a selection holds, as a sorted list of indices. */
function selectedSquares(sel: Selection, cols: number, rows: number): number[] {
  const out: number[] = [];
  for (let r = 0; r < sel.rows; r++) {
    for (let c = 0; c < sel.cols; c++) {
      const x = sel.col + c, y = sel.row + r;
      if (sel.mask[r * sel.cols + c] && x >= 0 && y >= 0 && x < cols && y < rows) out.push(y * cols + x);
    }
  }
  return out.sort((a, b) => a - b);
}

function randomSelection(random: () => number, cols: number, rows: number): Selection {
  const col = Math.floor(random() * (cols + 4)) - 3, row = Math.floor(random() * (rows + 4)) - 3;
  const w = 1 + Math.floor(random() * (cols + 2)), h = 1 + Math.floor(random() * (rows + 2));
  const density = random();
  return { col, row, cols: w, rows: h, mask: new Uint8Array(w * h).map(() => (random() < density ? 1 : 0)) };
}

describe('selections and copied areas against per-square references', () => {
  it.each(Array.from({ length: 20 }, (_, n) => 700 + n))('seed %i', (seed) => {
    const random = seededRandom(seed);
    const cols = 2 + Math.floor(random() * 14), rows = 2 + Math.floor(random() * 14);
    const pattern = smallChart({ cols, rows, keys: [1, 2, 3] });
    for (let i = 0; i < pattern.cells.length; i++) pattern.cells[i] = Math.floor(random() * 4);
    for (let trial = 0; trial < 6; trial++) {
      const sel = randomSelection(random, cols, rows);
      const want = selectedSquares(sel, cols, rows);
      const norm = normalizeSelection(sel, cols, rows);
      expect(selectedSquares(norm, cols, rows)).toEqual(want);
      if (want.length === 0) {
        expect(norm.cols * norm.rows).toBe(0);
        continue;
      }
      // Trimmed: every edge row and column of the box holds a selected square.
      const at = (c: number, r: number) => norm.mask[r * norm.cols + c] === 1;
      const row = (r: number) => Array.from({ length: norm.cols }, (_, c) => at(c, r)).some(Boolean);
      const col = (c: number) => Array.from({ length: norm.rows }, (_, r) => at(c, r)).some(Boolean);
      expect([row(0), row(norm.rows - 1), col(0), col(norm.cols - 1)]).toEqual([true, true, true, true]);

      const block = copyBlock(pattern, sel)!;
      for (let r = 0; r < block.rows; r++) {
        for (let c = 0; c < block.cols; c++) {
          const i = (norm.row + r) * cols + norm.col + c;
          const k = r * block.cols + c;
          expect(block.cells[k], `copied square ${k}`).toBe(at(c, r) ? pattern.cells[i] : 0);
          if (block.mask) expect(block.mask[k]).toBe(at(c, r) ? 1 : 0);
        }
      }
      expect(block.mask === undefined).toBe(norm.mask.every((m) => m === 1));
      expect(block.palette.map((e) => e.key).sort()).toEqual([...new Set(want.map((i) => pattern.cells[i]!))].filter((k) => k !== 0).sort());

      // Pasted at another spot (partly off the chart): selected squares land, the rest stay.
      const doc = new ChartDocument(structuredClone(pattern));
      const to = { col: Math.floor(random() * (cols + 2)) - 2, row: Math.floor(random() * (rows + 2)) - 2 };
      const expected = Array.from(pattern.cells);
      for (let r = 0; r < block.rows; r++) {
        for (let c = 0; c < block.cols; c++) {
          const x = to.col + c, y = to.row + r;
          if (at(c, r) && x >= 0 && y >= 0 && x < cols && y < rows) expected[y * cols + x] = block.cells[r * block.cols + c]!;
        }
      }
      doc.execute(pasteBlock(block, to));
      expect(Array.from(doc.pattern.cells)).toEqual(expected);
    }
  });
});
