// A block of lettering cells placed relative to the anchor cell, and what is
// done to it once the letters are drawn: turning, scaling by whole cells,
// bold by thickening, the plain outline ring, the box, and the final stamp.
import { trimStamp, type Stamp } from '../core';
import { rotation } from './letteringRaster';
import { forEachNeighbour, type Lattice } from './letteringTopology';

/** Cell values before the colours are chosen. */
export const EMPTY = 0;
export const LETTER = 1;
export const SECOND_COLOUR = 2;
export const RING = 3;
export const BOX = 4;

export interface LetterCanvas {
  cols: number;
  rows: number;
  /** Row-major cell values (EMPTY, LETTER, SECOND_COLOUR, RING, BOX). */
  cells: Uint8Array;
  /** Position of cell (0, 0) relative to the anchor cell. */
  col0: number;
  row0: number;
}

/** The same letters with `n` empty cells added on every side. */
export function padCanvas(canvas: LetterCanvas, n: number): LetterCanvas {
  if (n <= 0) return canvas;
  const cols = canvas.cols + 2 * n;
  const rows = canvas.rows + 2 * n;
  const cells = new Uint8Array(cols * rows);
  for (let r = 0; r < canvas.rows; r++) {
    cells.set(canvas.cells.subarray(r * canvas.cols, (r + 1) * canvas.cols), (r + n) * cols + n);
  }
  return { cols, rows, cells, col0: canvas.col0 - n, row0: canvas.row0 - n };
}

/**
 * Turned about the anchor's top-left corner, clockwise, cell by cell: each
 * new cell takes the old cell under its centre. Quarter turns move cells
 * exactly.
 */
export function turnCanvas(canvas: LetterCanvas, degrees: number): LetterCanvas {
  if (degrees % 360 === 0) return canvas;
  const forward = rotation(degrees);
  const back = rotation(-degrees);
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const [x, y] of [
    [canvas.col0, canvas.row0],
    [canvas.col0 + canvas.cols, canvas.row0],
    [canvas.col0, canvas.row0 + canvas.rows],
    [canvas.col0 + canvas.cols, canvas.row0 + canvas.rows],
  ] as const) {
    const tx = forward.a * x + forward.c * y;
    const ty = forward.b * x + forward.d * y;
    minX = Math.min(minX, tx);
    minY = Math.min(minY, ty);
    maxX = Math.max(maxX, tx);
    maxY = Math.max(maxY, ty);
  }
  const col0 = Math.floor(minX + 1e-9);
  const row0 = Math.floor(minY + 1e-9);
  const cols = Math.max(0, Math.ceil(maxX - 1e-9) - col0);
  const rows = Math.max(0, Math.ceil(maxY - 1e-9) - row0);
  const cells = new Uint8Array(cols * rows);
  for (let v = 0; v < rows; v++) {
    for (let u = 0; u < cols; u++) {
      const x = col0 + u + 0.5;
      const y = row0 + v + 0.5;
      const sc = Math.floor(back.a * x + back.c * y) - canvas.col0;
      const sr = Math.floor(back.b * x + back.d * y) - canvas.row0;
      if (sc >= 0 && sr >= 0 && sc < canvas.cols && sr < canvas.rows) cells[v * cols + u] = canvas.cells[sr * canvas.cols + sc]!;
    }
  }
  return { cols, rows, cells, col0, row0 };
}

/** Every cell becomes an m × m block, positions included. */
export function scaleCanvas(canvas: LetterCanvas, m: number): LetterCanvas {
  if (m === 1) return canvas;
  const cols = canvas.cols * m;
  const rows = canvas.rows * m;
  const cells = new Uint8Array(cols * rows);
  for (let r = 0; r < rows; r++) {
    const sr = Math.floor(r / m);
    for (let c = 0; c < cols; c++) cells[r * cols + c] = canvas.cells[sr * canvas.cols + Math.floor(c / m)]!;
  }
  return { cols, rows, cells, col0: canvas.col0 * m, row0: canvas.row0 * m };
}

/** Bold drawn by thickening: every letter cell also fills the `t` cells to its right. */
export function thickenCanvas(canvas: LetterCanvas, t: number): LetterCanvas {
  const out = padCanvas(canvas, t);
  const { cols, rows, cells } = out;
  for (let r = 0; r < rows; r++) {
    for (let c = cols - 1; c >= 0; c--) {
      if (cells[r * cols + c] !== EMPTY) continue;
      for (let k = 1; k <= t && c - k >= 0; k++) {
        const v = cells[r * cols + c - k]!;
        if (v === LETTER || v === SECOND_COLOUR) {
          cells[r * cols + c] = v;
          break;
        }
      }
    }
  }
  return out;
}

/** Lattice of the canvas's own cells, for a grid whose stagger follows the chart from the anchor. */
export function canvasLattice(canvas: LetterCanvas, offset: Lattice['offset'], anchor: { col: number; row: number }): Lattice {
  return { offset, colBase: anchor.col + canvas.col0, rowBase: anchor.row + canvas.row0 };
}

/** A one-cell ring around the letters, through edges and corners (the six neighbours on a staggered grid). */
export function addRing(canvas: LetterCanvas, lattice: Lattice): LetterCanvas {
  const out = padCanvas(canvas, 1);
  const shifted: Lattice = { ...lattice, colBase: lattice.colBase - 1, rowBase: lattice.rowBase - 1 };
  const { cols, rows, cells } = out;
  const before = cells.slice();
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      if (before[r * cols + c] !== EMPTY) continue;
      let touches = false;
      forEachNeighbour(shifted, c, r, true, (nc, nr) => {
        if (nc < 0 || nr < 0 || nc >= cols || nr >= rows) return;
        const v = before[nr * cols + nc];
        if (v === LETTER || v === SECOND_COLOUR) touches = true;
      });
      if (touches) cells[r * cols + c] = RING;
    }
  }
  return out;
}

/** Fills the empty cells of the letters' bounding box, grown by `padding` cells, with the box value. */
export function addBox(canvas: LetterCanvas, padding: number): LetterCanvas {
  const out = padCanvas(canvas, padding);
  const { cols, rows, cells } = out;
  let minC = Infinity;
  let minR = Infinity;
  let maxC = -1;
  let maxR = -1;
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      if (cells[r * cols + c] === EMPTY) continue;
      minC = Math.min(minC, c);
      maxC = Math.max(maxC, c);
      minR = Math.min(minR, r);
      maxR = Math.max(maxR, r);
    }
  }
  if (maxC < 0) return canvas;
  for (let r = minR - padding; r <= maxR + padding; r++) {
    for (let c = minC - padding; c <= maxC + padding; c++) if (cells[r * cols + c] === EMPTY) cells[r * cols + c] = BOX;
  }
  return out;
}

export interface CanvasKeys {
  key: number;
  accentKey: number;
  outlineKey: number;
  boxKey: number;
}

/** Colours the cells and trims the block; `dx`, `dy` place the stamp's top-left relative to the anchor. */
export function canvasToStamp(canvas: LetterCanvas, keys: CanvasKeys): { stamp: Stamp; dx: number; dy: number } {
  const byValue = [0, keys.key, keys.accentKey || keys.key, keys.outlineKey, keys.boxKey];
  const cells = new Uint16Array(canvas.cells.length);
  for (let i = 0; i < cells.length; i++) cells[i] = byValue[canvas.cells[i]!] ?? 0;
  const trimmed = trimStamp({ cols: canvas.cols, rows: canvas.rows, cells });
  if (trimmed.stamp.cols === 0) return { stamp: trimmed.stamp, dx: 0, dy: 0 };
  return { stamp: trimmed.stamp, dx: canvas.col0 + trimmed.col, dy: canvas.row0 + trimmed.row };
}
