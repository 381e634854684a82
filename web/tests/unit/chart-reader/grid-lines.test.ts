import { describe, expect, it } from 'vitest';
import { type GreyImage, findGridLines } from '../../../src/chart-reader';
import { combScore, heavyCandidate, heavyLines } from '../../../src/chart-reader/grid-counts';
import { generateChartPicture, type ChartPictureOptions } from '../../chart-pictures/generate';
import { readGrid, worstNodeError } from '../../chart-pictures/read-grid';

/** Reads a generated flat page with the true grid quad given, so only the line finder is under test. */
function readLines(o: ChartPictureOptions, grid?: { cols: number; rows: number }) {
  const { picture, truth } = generateChartPicture(o);
  const diagnostics: Record<string, any> = {};
  const read = readGrid(picture, { flat: true, gridQuad: truth.gridQuad, grid, diagnostics });
  return { read, truth, lines: read.lines!, diag: diagnostics.gridLines };
}

const blank = (width: number, height: number, value = 240): GreyImage => ({ width, height, v: new Float32Array(width * height).fill(value) });

describe('findGridLines', () => {
  it('honours fixed counts exactly, whatever the picture shows', () => {
    const { lines } = readLines({ seed: 11, cols: 24, rows: 18, cellPx: 10 }, { cols: 13, rows: 7 });
    expect([lines.cols, lines.rows, lines.sizeConfidence, lines.mesh.length]).toEqual([13, 7, 1, 14 * 8 * 2]);
    const empty = findGridLines(blank(140, 100), 10, 120, 80, { cols: 1000, rows: 1 });
    expect([empty.cols, empty.rows, empty.sizeConfidence, empty.mesh.length]).toEqual([1000, 1, 1, 1001 * 2 * 2]);
  });

  it('counts ten cells per heavy interval when thin lines are faint, with the heavy lines as a witness', () => {
    const { lines, truth, read, diag } = readLines({ seed: 12, cols: 60, rows: 40, cellPx: 9, thinInk: 215, fill: 'none' });
    expect([lines.cols, lines.rows]).toEqual([60, 40]);
    expect([diag.x.heavyCount, diag.y.heavyCount]).toEqual([60, 40]);
    expect(lines.sizeConfidence).toBeGreaterThanOrEqual(1 / 3);
    expect(worstNodeError(read.nodes!, truth.nodes, 9)).toBeLessThan(0.1);
  });

  it('rejects a heavy candidate whose first heavy line lies less than 0.6 cells from the border', () => {
    const lattice = (start: number) => ({ lines: [start, start + 100, start + 200], index: [0, 1, 2], S: 100 });
    // 10 px cells, ten per heavy interval: the border at 0, the last line at 10 cells past the last heavy line.
    expect(heavyCandidate(lattice(5.5), 0, 305.5, 10)).toBeNull();
    expect(heavyCandidate(lattice(10), 0, 310, 10)).toEqual({ count: 31, error: 0, pitch: 10 });
  });

  it('does not take a heavy border for an inner heavy line', () => {
    const { lines, diag } = readLines({ seed: 13, cols: 40, rows: 30, cellPx: 9, heavyEvery: 10, heavyBorder: true, heavyWidth: 3, thinInk: 210, fill: 'none' });
    expect([lines.cols, lines.rows]).toEqual([40, 30]);
    expect([diag.x.heavyCount, diag.y.heavyCount]).toEqual([40, 30]);
  });

  it('never proposes cells under 3.5 pixels by the comb, nor under 4 by finer counts or 3.5 by refinement', () => {
    // Lines every 3 pixels: finer than any count may go.
    const p = new Float64Array(400);
    for (let i = 20; i <= 380; i += 3) p[i] = 50;
    expect(360 / combScore(p, 20, 380).n).toBeGreaterThanOrEqual(3.5);
    // 20 cells of 15 pixels with faint lines every 3 pixels inside them: five times the count would be 3-pixel cells.
    const frame = blank(312, 312);
    for (let y = 0; y < 312; y++) {
      for (let x = 0; x < 312; x++) {
        const gx = x - 6, gy = y - 6;
        if (gx % 15 === 0 || gy % 15 === 0) frame.v[y * 312 + x] = 40;
        else if (gx % 3 === 0 || gy % 3 === 0) frame.v[y * 312 + x] = 215;
      }
    }
    const answer = findGridLines(frame, 6, 300, 300);
    expect(300 / answer.cols).toBeGreaterThanOrEqual(3.5);
    expect(300 / answer.rows).toBeGreaterThanOrEqual(3.5);
  });

  it('answers one cell when no count scores, on the straight lattice', () => {
    const a = findGridLines(blank(132, 112), 6, 120, 100);
    expect([a.cols, a.rows]).toEqual([1, 1]);
    // A flat profile: every position is a candidate border, so the lowest in the window is taken.
    expect(Array.from(a.mesh.slice(0, 2))).toEqual([1.5, 1.5]);
  });

  it('puts every node on the straight lattice when every strip is unclear', () => {
    const diagnostics: Record<string, any> = {};
    const a = findGridLines(blank(532, 412), 16, 500, 380, { cols: 5, rows: 4 }, diagnostics);
    const { x, y } = diagnostics.gridLines;
    for (let i = 0; i <= 4; i++) {
      for (let j = 0; j <= 5; j++) {
        const k = 2 * (i * 6 + j);
        expect(a.mesh[k]).toBeCloseTo(x.first + (j * (x.last - x.first)) / 5 + 0.5, 9);
        expect(a.mesh[k + 1]).toBeCloseTo(y.first + (i * (y.last - y.first)) / 4 + 0.5, 9);
      }
    }
  });

  it('finds heavy positions between 2 % and 98 % of the span only', () => {
    const len = 300, bands = 4;
    const prof = new Float32Array(bands * len);
    for (let k = 0; k < bands; k++) for (const i of [10, 11, 150, 289]) prof[k * len + i] = i === 11 ? 10 : 100;
    expect(heavyLines({ prof, len, bands, edges: new Int32Array([0, 75, 150, 225, 300]) }, 10, 290)).toEqual([150]);
  });
});
