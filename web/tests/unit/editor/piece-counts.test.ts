// A piece wide enough for its block to keep its rows' runs (a 70 × 5 block of
// long runs, a gap column and an empty row), as it is and masked, then
// flipped and turned (a 5 × 70 block, whose runs are not kept): at every
// place over and around a 10 × 10 chart, its squares off the chart and its
// stitched squares are counted square by square here and must match.
import { describe, expect, it } from 'vitest';
import type { ChartBlock } from '../../../src/core';
import { pieceOf } from '../../../src/editor/tools/floats';
import { pasteArea } from '../../../src/editor/tools/pieces';
import { chart, rig } from './harness';

const entry = (key: number) => ({ key, name: `c${key}`, abbrev: '', rgb: { r: key * 40, g: 0, b: 0 }, symbolId: '', order: key });

describe('a wide piece\'s counts at every place against a count square by square', () => {
  it.each([{ masked: false }, { masked: true }])('masked: $masked', ({ masked }) => {
    const cols = 70, rows = 5, side = 10;
    const cells = new Uint16Array(cols * rows).map((_, i) => (i % cols === 33 || Math.floor(i / cols) === 2 ? 0 : 1 + (Math.floor(i / cols) % 3)));
    const mask = masked ? { mask: new Uint8Array(cols * rows).map((_, i) => (i % 7 === 0 ? 0 : 1)) } : {};
    const block: ChartBlock = { cols, rows, cells, palette: [1, 2, 3].map(entry), ...mask };
    const r = rig({ pattern: chart({ craft: 'crossStitch', cols: side, rows: side }) });
    r.ctl.clipboard.set(block);
    pasteArea(r.ctl, { col: 0, row: 0 });
    const piece = pieceOf(r.ctl)!;
    for (const step of ['as pasted', 'flipped', 'turned'] as const) {
      if (step === 'flipped') piece.transform('flipH');
      if (step === 'turned') piece.transform('rotateRight');
      const b = piece.shaped;
      const stitched = (k: number) => b.cells[k] !== 0 && (!b.mask || b.mask[k] === 1);
      const all = b.cells.filter((_, k) => stitched(k)).length;
      for (let col = -b.cols - 2; col <= side + 2; col++) {
        for (let row = -b.rows - 2; row <= side + 2; row++) {
          const p = piece.position;
          piece.nudge(col - p.col, row - p.row);
          let off = 0;
          for (let k = 0; k < b.cells.length; k++) {
            const x = col + (k % b.cols), y = row + Math.floor(k / b.cols);
            if (stitched(k) && (x < 0 || y < 0 || x >= side || y >= side)) off++;
          }
          expect(piece.offChartCount(), `${step} at ${col}, ${row}`).toBe(off);
          expect(piece.stitchedCount(), `${step} at ${col}, ${row}`).toBe(all);
        }
      }
    }
  });
});
