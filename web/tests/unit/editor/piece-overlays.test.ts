import { describe, expect, it } from 'vitest';
import type { ChartBlock } from '../../../src/core';
import { pieceOf } from '../../../src/editor/tools/floats';
import { pasteArea } from '../../../src/editor/tools/pieces';
import { chart, rig } from './harness';

const entry = (key: number) => ({ key, name: `c${key}`, abbrev: '', rgb: { r: key * 40, g: 0, b: 0 }, symbolId: '', order: key });
/** A block from text rows: digits are keys, "." is empty, " " is outside the mask. */
function block(rows: string[]): ChartBlock {
  const cols = rows[0]!.length;
  const text = rows.join('');
  const cells = Uint16Array.from([...text], (ch) => (/\d/.test(ch) ? Number(ch) : 0));
  const mask = text.includes(' ') ? Uint8Array.from([...text], (ch) => (ch === ' ' ? 0 : 1)) : undefined;
  return { cols, rows: rows.length, cells, ...(mask ? { mask } : {}), palette: [1, 2, 3].map(entry) };
}
function pasted(rows: string[], at: { col: number; row: number }, craft: 'crossStitch' | 'graphghan' = 'crossStitch') {
  const r = rig({ pattern: chart({ craft, cols: 10, rows: 10 }) });
  r.ctl.clipboard.set(block(rows));
  pasteArea(r.ctl, at);
  return r;
}
const near = (value: number, expected: number) => expect(Math.abs(value - expected)).toBeLessThan(1e-6);

describe('turn handle over a pasted piece (10 px squares)', () => {
  it('stands at the middle of the top edge of an unturned piece, upright, round the piece centre', () => {
    const r = pasted(['1111', '1111'], { col: 2, row: 3 });
    expect(r.ctl.turnHandle()).toEqual({ kind: 'piece', x: 40, y: 30, lean: 0, angle: 0, centre: { x: 40, y: 40 } });
  });

  it('follows the turned outline: at −30° it reads −30 and keeps the centre, at 90° it stands on the right and leans 90°', () => {
    const r = pasted(['1111', '1111'], { col: 2, row: 3 });
    const piece = pieceOf(r.ctl)!;
    const before = r.ctl.turnHandle()!.centre;
    piece.setAngle(-30);
    const tilted = r.ctl.turnHandle()!;
    expect(tilted.angle).toBe(-30);
    near(tilted.lean, -30);
    // Re-shaping keeps the centre to within the square a bounding block can shift by.
    expect(Math.abs(tilted.centre.x - before.x)).toBeLessThan(10);
    expect(Math.abs(tilted.centre.y - before.y)).toBeLessThan(10);
    piece.setAngle(90);
    const right = r.ctl.turnHandle()!;
    near(right.lean, 90);
    near(right.x - right.centre.x, 10);
    near(right.y, right.centre.y);
  });

  it('is absent without a piece and on a chart that cannot be edited', () => {
    expect(rig().ctl.turnHandle()).toBeNull();
    // Tracking progress on a chart worked in rows holds it.
    const r = pasted(['11'], { col: 0, row: 0 }, 'graphghan');
    r.ctl.store.set({ progressOpen: true });
    expect(r.ctl.pieceOutlineOnScreen()).not.toBeNull();
    expect(r.ctl.turnHandle()).toBeNull();
  });
});

describe('squares off the chart', () => {
  it('lists only stitched, unmasked squares outside the chart, with their values', () => {
    // Column −1 holds a 1 and a masked-out square; column 0 is on the chart; the empty square at row −1 is no stitch.
    const r = pasted(['.2', '13', ' 3'], { col: -1, row: -1 });
    const piece = pieceOf(r.ctl)!;
    expect(piece.offChartSquares()).toEqual([{ col: 0, row: -1, key: 2 }, { col: -1, row: 0, key: 1 }]);
    expect(piece.offChartCount()).toBe(2);
    piece.nudge(1, 1);
    expect(piece.offChartSquares()).toEqual([]);
  });
});

describe('runs of squares off the chart', () => {
  // A 6 × 4 piece of runs, gaps and a masked square (none in the second), placed over each edge and corner of the 10 × 10 chart.
  const shapes = [['112.33', '1 1222', '333333', '.2.2.2'], ['112.33', '1.1222', '333333', '.2.2.2']];
  /** Per square: the piece's stitched squares off the chart, inside the rectangle when one is given. */
  const reference = (rows: string[], at: { col: number; row: number }, within?: { col: number; row: number; cols: number; rows: number }) => {
    const out: string[] = [];
    rows.forEach((line, r) => [...line].forEach((ch, c) => {
      const x = at.col + c, y = at.row + r;
      const inside = !within || (x >= within.col && y >= within.row && x < within.col + within.cols && y < within.row + within.rows);
      if (/[1-9]/.test(ch) && inside && (x < 0 || y < 0 || x >= 10 || y >= 10)) out.push(`${x},${y}:${ch}`);
    }));
    return out.sort();
  };
  const places = [
    { at: { col: -3, row: -2 } },
    { at: { col: 7, row: 8 } },
    { at: { col: -6, row: 3 } },
    { at: { col: 2, row: -4 } },
    { at: { col: 2, row: 3 } },
    { at: { col: -3, row: -2 }, within: { col: -2, row: -1, cols: 3, rows: 2 } },
    { at: { col: 7, row: 8 }, within: { col: 9, row: 0, cols: 4, rows: 11 } },
  ];
  it.each(shapes.flatMap((rows) => places.map((p) => ({ rows, ...p }))))('$rows at $at within $within: row runs of one value, the same squares as square by square', ({ rows, at, within }) => {
    const piece = pieceOf(pasted(rows, at).ctl)!;
    const seen: string[] = [];
    let previous = '';
    piece.forEachOffChartRun((col, row, length, key) => {
      expect(length).toBeGreaterThan(0);
      // A run never follows one of the same value on the same row without a gap.
      expect(previous).not.toBe(`${col},${row}:${key}`);
      for (let k = 0; k < length; k++) seen.push(`${col + k},${row}:${key}`);
      previous = `${col + length},${row}:${key}`;
    }, within);
    expect(seen.sort()).toEqual(reference(rows, at, within));
    if (!within) expect(piece.offChartCount()).toBe(seen.length);
  });

  it.each(shapes)('%j: the count off the chart follows the piece as it moves past every edge, and the stitched count stays', (...rows) => {
    const piece = pieceOf(pasted(rows, { col: 2, row: 3 }).ctl)!;
    const stitched = rows.join('').replace(/[^1-9]/g, '').length;
    for (const [dx, dy] of [[-4, 0], [-3, -5], [9, 0], [0, 9], [-20, 0], [1, 1]]) {
      piece.nudge(dx!, dy!);
      expect(piece.offChartCount()).toBe(reference(rows, piece.position).length);
      expect(piece.stitchedCount()).toBe(stitched);
    }
  });
});
