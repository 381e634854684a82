// Chart reads built for the tests: a key of colours and cells cut from one chart.
import type { ChartKeyEntry, ChartReadResult } from '../../../src/chart-reader';

export const colourEntry = (r: number, g: number, b: number, count = 1): ChartKeyEntry => ({ symbolBitmap: null, color: { r, g, b }, fromKey: true, count });

export const PALETTE = [colourEntry(200, 30, 30), colourEntry(30, 200, 30), colourEntry(30, 30, 200), colourEntry(240, 240, 240), colourEntry(20, 20, 20)];

/** A seeded chart of `cols` × `rows` cells over `entries` values. */
export function chartCells(cols: number, rows: number, seed = 1, entries = PALETTE.length): Int16Array {
  let s = seed;
  const next = () => { s = (s * 1103515245 + 12345) >>> 0; return (s >>> 16) % entries; };
  return Int16Array.from({ length: cols * rows }, next);
}

export function rowsOf(cells: Int16Array, cols: number, from: number, to: number): Int16Array {
  return cells.slice(from * cols, to * cols);
}

export function colsOf(cells: Int16Array, cols: number, from: number, to: number): Int16Array {
  const rows = cells.length / cols, out = new Int16Array((to - from) * rows);
  for (let r = 0; r < rows; r++) for (let c = from; c < to; c++) out[r * (to - from) + c - from] = cells[r * cols + c]!;
  return out;
}

export function pageRead(cols: number, rows: number, cells: Int16Array, key: ChartKeyEntry[] = PALETTE, confidence?: Float32Array): ChartReadResult {
  return {
    mode: 'color',
    grid: { cols, rows, corners: [[0, 0], [cols, 0], [cols, rows], [0, rows]], mesh: new Float32Array((cols + 1) * (rows + 1) * 2), sizeConfidence: 1 },
    key: key.map((e) => ({ ...e })),
    cells,
    confidence: confidence ?? new Float32Array(cols * rows).fill(0.9),
    pageQuad: [[0, 0], [1, 0], [1, 1], [0, 1]],
    pageFound: true,
    keyFound: true,
    timings: { page: 0, grid: 0, cells: 0, key: 0, match: 0 },
  } as ChartReadResult;
}
