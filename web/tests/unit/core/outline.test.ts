import { describe, expect, it } from 'vitest';
import { bandSize, designShape, guessBackground, outlineLimits, planAroundAllShapes, planAroundShape } from '../../../src/core';

/** A grid from text rows: digits are values, "." is 0. */
function grid(rows: string[]) {
  const cols = rows[0]!.length;
  const cells = new Uint16Array(cols * rows.length);
  rows.forEach((line, r) => [...line].forEach((ch, c) => { cells[r * cols + c] = ch === '.' ? 0 : Number(ch); }));
  return { cols, rows: rows.length, cells };
}
const maskOf = (g: { cells: Uint16Array }) => Uint8Array.from(g.cells, (v) => (v ? 1 : 0));
const picture = (indices: number[], cols: number, rows: number) =>
  Array.from({ length: rows }, (_, r) => Array.from({ length: cols }, (_, c) => (indices.includes(r * cols + c) ? '#' : '.')).join(''));

const square9 = grid(['.........', '.........', '.........', '...222...', '...222...', '...222...', '.........', '.........', '.........']);

describe('outline plan around a shape', () => {
  it.each([
    { corners: 'square' as const, changes: 16 },
    { corners: 'rounded' as const, changes: 12 },
  ])('a 3 × 3 shape in a 9 × 9 chart, width 1, $corners corners: $changes changes', ({ corners, changes }) => {
    const plan = planAroundShape({ grid: square9, shape: maskOf(square9), key: 5, width: 1, side: 'outside', corners });
    expect(plan.changes.length).toBe(changes);
    expect(plan.shapeCells).toBe(9);
    expect(plan.offChart).toBe(false);
    expect(plan.blocked).toEqual([]);
  });

  it('width 2 with cell aspect 1.5 in real size: 2 columns at the sides, 3 rows at top and bottom', () => {
    const band = bandSize(2, 1.5, true);
    expect(band).toEqual({ cols: 2, rows: 3 });
    const g = grid(['...........', ...Array(4).fill('...........'), '....222....', ...Array(4).fill('...........')].slice(0, 10));
    const plan = planAroundShape({ grid: g, shape: maskOf(g), key: 5, width: band.cols, widthRows: band.rows, side: 'outside', corners: 'square' });
    expect(picture(plan.changes.map((c) => c.index), 11, 10)).toEqual([
      '...........', '...........', '..#######..', '..#######..', '..#######..', '..##...##..', '..#######..', '..#######..', '..#######..', '...........',
    ]);
    expect(bandSize(2, 1.5, false)).toEqual({ cols: 2, rows: 2 });
  });

  it('reports squares of other colours as blocked regions, the edge as off the chart, and the outline colour already on the shape', () => {
    const g = grid(['23.....', '22..33.', '22..3..', '.......']);
    const shape = Uint8Array.from(g.cells, (v) => (v === 2 ? 1 : 0));
    const plan = planAroundShape({ grid: g, shape, key: 3, width: 1, side: 'outside', corners: 'square' });
    expect(plan.offChart).toBe(true);
    expect(plan.blocked).toEqual([{ cells: [1], col: 1, row: 0, cols: 1, rows: 1 }]);
    expect(plan.changes.some((c) => c.index === 1)).toBe(false);
    const speck = grid(['.....', '.25..', '.22..', '.....']);
    const touching = planAroundShape({ grid: speck, shape: maskOf(speck), key: 5, width: 1, side: 'inside', corners: 'square' });
    expect(touching.changes.map((c) => c.index).sort((a, b) => a - b)).toEqual([6, 11, 12]);
  });

  it.each([
    { input: { key: 0 }, message: 'outline colour must be a palette key, not EMPTY.' },
    { input: { width: 1.5 }, message: 'outline width must be an integer ≥ 1 (got 1.5).' },
    { input: { widthRows: 0 }, message: 'outline widthRows must be an integer ≥ 1 (got 0).' },
    { input: { shape: new Uint8Array(3) }, message: 'shape length 3 does not equal cols*rows (81).' },
    { input: { grid: { cols: 0, rows: 2, cells: [] } }, message: 'Grid must be at least 1x1 (got 0x2).' },
  ])('refuses $message', ({ input, message }) => {
    expect(() => planAroundShape({ grid: square9, shape: maskOf(square9), key: 5, width: 1, side: 'outside', corners: 'square', ...input })).toThrow(new RangeError(message));
  });
});

describe('design shape, background guess, limits, auto outline', () => {
  it('the whole design drops parts touching the edge; the background is the largest region, ties to the smaller value', () => {
    const g = grid(['2....', '.....', '..3..', '.....']);
    expect(Array.from(designShape(g, { scope: 'design' })).flatMap((v, i) => (v ? [i] : []))).toEqual([12]);
    expect(guessBackground(g.cells, 5, 4)).toBe(0);
    expect(guessBackground(Uint16Array.of(2, 2, 1, 1), 2, 2, { connectivity: 4 })).toBe(1);
  });

  it.each([
    { raw: { maxWidth: 20 }, want: { maxWidth: 20, minShapeArea: 4 } },
    { raw: { maxWidth: 0 }, want: { maxWidth: 10, minShapeArea: 4 } },
    { raw: { maxWidth: 101, minShapeArea: 10_001 }, want: { maxWidth: 10, minShapeArea: 4 } },
    { raw: null, want: { maxWidth: 10, minShapeArea: 4 } },
  ])('limits from $raw', ({ raw, want }) => {
    expect(outlineLimits(raw)).toEqual(want);
  });

  it('around all shapes: the band runs inside the larger region, and a 3-square speck under the minimum area is left alone', () => {
    const g = grid(['.......', '.22....', '.22..3.', '....33.', '.......']);
    const plan = planAroundAllShapes({ grid: g, key: 9, width: 1, corners: 'square', minArea: 4 });
    expect(picture(plan.changes.map((c) => c.index), 7, 5)).toEqual(['####...', '#..#...', '#..#...', '####...', '.......']);
    expect(plan.shapeCells).toBe(32);
  });
});
