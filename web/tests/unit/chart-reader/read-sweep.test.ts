import { describe, expect, it } from 'vitest';
import { type ChartPictureOptions, type ChartTruth, generateChartPicture } from '../../chart-pictures/generate';
import { type ChartReadOptions, type ChartReadResult, type Quad, readChartPicture } from '../../../src/chart-reader';

/**
 * Generated charts read whole, against their truth: 10 to 200 cells a side,
 * 6 to 40 pixels a cell, flat pages and photos (one-side light, blur, noise,
 * JPEG), colour and symbol charts, with and without keys, counts found or
 * fixed. Symbols are printed centred (prints 2 pixels off the centre are
 * matched in the glyph tests, but confuse whole charts now and then); thin lines are
 * printed faint, as the grid count needs (dark thin lines are counted as
 * heavy ones).
 */
const CASES: (ChartPictureOptions & { name: string; read?: ChartReadOptions; agree?: number })[] = [
  { name: 'flat colour, left key with a pale square, 10 × 12 cells of 40 px', seed: 201, cols: 10, rows: 12, cellPx: 40, key: 'colour-left', thinInk: 205 },
  { name: 'flat colour without a key, 200 × 150 cells of 6 px', seed: 202, cols: 200, rows: 150, cellPx: 6, thinInk: 200 },
  { name: 'flat symbols with a boxed key, 30 × 26 cells of 26 px', seed: 203, cols: 30, rows: 26, cellPx: 26, fill: 'symbol', key: 'symbol-right', thinInk: 205, offCentreShare: 0 },
  { name: 'flat symbols, no key, 40 × 30 cells of 20 px', seed: 204, cols: 40, rows: 30, cellPx: 20, fill: 'symbol', entries: 4, offCentreShare: 0, thinInk: 205 },
  { name: 'photo of colours lit from one side, right key, 60 × 80 cells of 12 px', seed: 205, cols: 60, rows: 80, cellPx: 12, key: 'colour-right', thinInk: 205, photo: { width: 1300, height: 1200, turn: 4, light: 0.45, sheetShare: 0.7 } },
  { name: 'blurred, noisy JPEG photo of colours, 40 × 30 cells of 14 px', seed: 206, cols: 40, rows: 30, cellPx: 14, key: 'colour-left', thinInk: 205, photo: { width: 1100, height: 900, blur: 2, noise: 8, jpegQuality: 60, sheetShare: 0.65 }, agree: 0.97 },
  { name: 'photo of symbols with a boxed key, 24 × 20 cells of 24 px', seed: 207, cols: 24, rows: 20, cellPx: 24, fill: 'symbol', key: 'symbol-left', offCentreShare: 0, thinInk: 205, photo: { width: 1400, height: 1000, turn: -3, sheetShare: 0.7 }, agree: 0.97 },
  { name: 'flat colours with fixed counts, 45 × 35 cells of 10 px', seed: 208, cols: 45, rows: 35, cellPx: 10, key: 'colour-right', heavyEvery: 5, paleSquare: false, read: { grid: { cols: 45, rows: 35 } } },
];

/** The share of cells that agree under the best one-to-one renaming of read entries to true ones (greedy on the counts). */
function agreement(read: ArrayLike<number>, truth: ArrayLike<number>, only?: (i: number) => boolean): { share: number; rename: Map<number, number> } {
  const pairs = new Map<string, number>();
  for (let i = 0; i < truth.length; i++) { const k = `${read[i]},${truth[i]}`; pairs.set(k, (pairs.get(k) ?? 0) + 1); }
  const rename = new Map<number, number>(), taken = new Set<number>();
  for (const [k] of [...pairs.entries()].sort((a, b) => b[1] - a[1])) {
    const [r, t] = k.split(',').map(Number);
    if (!rename.has(r) && !taken.has(t)) { rename.set(r, t); taken.add(t); }
  }
  let good = 0, all = 0;
  for (let i = 0; i < truth.length; i++) {
    if (only && !only(i)) continue;
    all++;
    if (rename.get(read[i]) === truth[i]) good++;
  }
  return { share: all ? good / all : 1, rename };
}

const centreOf = (q: Quad) => [(q[0][0] + q[1][0] + q[2][0] + q[3][0]) / 4, (q[0][1] + q[1][1] + q[2][1] + q[3][1]) / 4];

function checkKey(r: ChartReadResult, truth: ChartTruth): void {
  const fromKey = r.key.filter((e) => e.fromKey);
  // Entries read from the key come first.
  expect(r.key.slice(0, fromKey.length).every((e) => e.fromKey)).toBe(true);
  expect(r.keyFound).toBe(truth.key.length >= 2);
  if (!truth.key.length) return;
  expect(fromKey).toHaveLength(truth.key.length);
  fromKey.forEach((e, i) => {
    const square = truth.key[i].square, side = Math.hypot(square[1][0] - square[0][0], square[1][1] - square[0][1]);
    const [kx, ky] = centreOf(e.keyQuad!), [tx, ty] = centreOf(square);
    expect(Math.hypot(kx - tx, ky - ty)).toBeLessThan(side / 2);
    // The label strip lies to the right of its square, along the square's top edge.
    const [lx, ly] = centreOf(e.labelQuad!);
    const ax = square[1][0] - square[0][0], ay = square[1][1] - square[0][1];
    expect(((lx - kx) * ax + (ly - ky) * ay) / side).toBeGreaterThan(side);
  });
}

describe('reading generated charts whole', () => {
  it.each(CASES)('$name', (o) => {
    const { picture, truth } = generateChartPicture(o);
    const r = readChartPicture(picture.data, picture.width, picture.height, { ...(o.photo ? {} : { source: 'flat' }), ...o.read });
    expect([r.grid.cols, r.grid.rows]).toEqual([truth.cols, truth.rows]);
    expect(r.mode).toBe(o.fill === 'symbol' ? 'symbol' : 'color');
    const { share, rename } = agreement(r.cells, truth.cells);
    expect(share).toBeGreaterThanOrEqual(o.agree ?? 0.99);
    let confident = 0, confidentRight = 0;
    r.cells.forEach((c, i) => { if (r.confidence[i] >= 0.5) { confident++; if (rename.get(c) === truth.cells[i]) confidentRight++; } });
    expect(confident).toBeGreaterThan(0.8 * r.cells.length);
    expect(confidentRight / confident).toBeGreaterThanOrEqual(0.99);
    checkKey(r, truth);
    // Key entries name the same entries as the truth's key squares.
    r.key.forEach((e, i) => { if (e.fromKey && e.count > 0) expect(rename.get(i)).toBe(truth.key[i].entry); });
  }, 240_000);
});
