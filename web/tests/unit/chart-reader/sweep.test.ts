import { describe, expect, it } from 'vitest';
import { type ChartPictureOptions, generateChartPicture } from '../../chart-pictures/generate';
import { readGrid, worstNodeError } from '../../chart-pictures/read-grid';

/**
 * A seeded sample of printed charts over the reader's range: 10 to 200 cells
 * a side, 6 to 40 pixels a cell, flat pages and photos (turned, in
 * perspective, bowed), colour and symbol charts, heavy lines every 5th or
 * 10th line over faded thin lines.
 */
const CASES: (ChartPictureOptions & { name: string })[] = [
  { name: 'flat, 10 × 12 cells of 40 px', seed: 101, cols: 10, rows: 12, cellPx: 40, thinInk: 200 },
  { name: 'flat, 200 × 150 cells of 6 px', seed: 102, cols: 200, rows: 150, cellPx: 6, thinInk: 200 },
  { name: 'flat symbols with a boxed key, 30 × 26 cells of 22 px', seed: 103, cols: 30, rows: 26, cellPx: 22, fill: 'symbol', key: 'symbol-right', thinInk: 205 },
  { name: 'flat, heavy every 5th line, 45 × 35 cells of 10 px', seed: 104, cols: 45, rows: 35, cellPx: 10, heavyEvery: 5, thinInk: 205 },
  { name: 'flat with a colour key on the left, 60 × 200 cells of 7 px', seed: 105, cols: 60, rows: 200, cellPx: 7, key: 'colour-left', thinInk: 200 },
  { name: 'photo, turned 6°, 60 × 80 cells of 12 px', seed: 106, cols: 60, rows: 80, cellPx: 12, thinInk: 205, photo: { width: 1000, height: 1100, turn: 6, sheetShare: 0.75 } },
  { name: 'photo in perspective, 50 × 40 cells of 14 px', seed: 107, cols: 50, rows: 40, cellPx: 12, thinInk: 205, photo: { width: 1000, height: 850, perspective: 0.07, sheetShare: 0.6 } },
  { name: 'photo, bowed, 100 × 70 cells of 9 px', seed: 108, cols: 100, rows: 70, cellPx: 9, thinInk: 200, photo: { width: 1250, height: 1000, bow: 3, turn: -2, sheetShare: 0.7 } },
  { name: 'photo of symbols, turned −3°, 40 × 50 cells of 16 px', seed: 109, cols: 40, rows: 50, cellPx: 16, fill: 'symbol', thinInk: 205, photo: { width: 900, height: 1050, turn: -3, sheetShare: 0.6 } },
  { name: 'photo, small sheet of symbols, 16 × 12 cells of 30 px', seed: 110, cols: 16, rows: 12, cellPx: 30, fill: 'symbol', thinInk: 205, margin: 140, photo: { width: 1200, height: 1000, sheetShare: 0.3, turn: 3 } },
  { name: 'photo, large sheet, 24 × 18 cells of 25 px, heavy every 5th', seed: 111, cols: 24, rows: 18, cellPx: 25, heavyEvery: 5, thinInk: 205, photo: { width: 1000, height: 800, sheetShare: 0.85 } },
  { name: 'photo, sheet running off the picture, 120 × 90 cells of 8 px', seed: 112, cols: 120, rows: 90, cellPx: 8, thinInk: 205, photo: { width: 1200, height: 950, sheetShare: 1.35, bow: 2 } },
];

describe('reading generated charts', () => {
  it.each(CASES)('$name', (o) => {
    const { picture, truth } = generateChartPicture(o);
    const read = readGrid(picture, { flat: !o.photo });
    // Every sheet here lies well inside the limits of page finding, except the one running off the picture.
    if (o.photo) expect(read.pageFound).toBe(truth.sheetShare < 1);
    if (read.pageFound) {
      const off = Math.max(...read.pageQuad.flatMap((c, i) => [Math.abs(c[0] - truth.pageQuad[i][0]), Math.abs(c[1] - truth.pageQuad[i][1])]));
      expect(off).toBeLessThan(0.01 * Math.max(picture.width, picture.height));
    }
    expect([read.lines?.cols, read.lines?.rows]).toEqual([truth.cols, truth.rows]);
    // Cell size in the picture: from the true grid's top edge.
    const cell = Math.hypot(truth.gridQuad[1][0] - truth.gridQuad[0][0], truth.gridQuad[1][1] - truth.gridQuad[0][1]) / truth.cols;
    expect(worstNodeError(read.nodes!, truth.nodes, cell)).toBeLessThan(0.25);
  });
});
