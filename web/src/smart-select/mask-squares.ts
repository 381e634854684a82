// A smart-selection mask (one byte per picture pixel) read back as squares:
// a square is taken when the mask covers its centre pixel; then the squares
// grow (or shrink) by whole squares in every direction.
import { selectionFromIndices, type Selection } from '../core';
import type { MaskAnswer } from '../services';

export function maskSquares(mask: MaskAnswer, cols: number, rows: number): Uint8Array {
  const out = new Uint8Array(cols * rows);
  if (mask.width <= 0 || mask.height <= 0 || mask.data.length < mask.width * mask.height) return out;
  for (let row = 0; row < rows; row++) {
    const y = Math.min(mask.height - 1, Math.floor(((row + 0.5) * mask.height) / rows));
    for (let col = 0; col < cols; col++) {
      const x = Math.min(mask.width - 1, Math.floor(((col + 0.5) * mask.width) / cols));
      if (mask.data[y * mask.width + x]! >= 128) out[row * cols + col] = 1;
    }
  }
  return out;
}

/** One pass of a sliding window along rows or columns: any (grow) or all (shrink) of the window's squares inside the grid. */
function slide(src: Uint8Array, cols: number, rows: number, reach: number, alongRows: boolean, any: boolean): Uint8Array {
  const out = new Uint8Array(src.length);
  const lines = alongRows ? rows : cols;
  const length = alongRows ? cols : rows;
  const at = (line: number, i: number) => (alongRows ? line * cols + i : i * cols + line);
  for (let line = 0; line < lines; line++) {
    // Running count of set squares in [i - reach, i + reach] ∩ [0, length).
    let count = 0;
    for (let i = 0; i < Math.min(length, reach); i++) count += src[at(line, i)]!;
    for (let i = 0; i < length; i++) {
      const enter = i + reach;
      if (enter < length) count += src[at(line, enter)]!;
      const leave = i - reach - 1;
      if (leave >= 0) count -= src[at(line, leave)]!;
      const size = Math.min(length - 1, i + reach) - Math.max(0, i - reach) + 1;
      out[at(line, i)] = any ? (count > 0 ? 1 : 0) : count === size ? 1 : 0;
    }
  }
  return out;
}

/** Grows the squares by `grow` in every direction (a square reach), or shrinks them when it is negative. */
export function growSquares(squares: Uint8Array, cols: number, rows: number, grow: number): Uint8Array {
  const reach = Math.abs(Math.trunc(grow));
  if (reach === 0) return squares;
  const any = grow > 0;
  return slide(slide(squares, cols, rows, reach, true, any), cols, rows, reach, false, any);
}

/** The selection of the squares the mask covers, grown; null when none. */
export function maskSelection(mask: MaskAnswer, cols: number, rows: number, grow: number): Selection | null {
  const squares = growSquares(maskSquares(mask, cols, rows), cols, rows, grow);
  const picked: number[] = [];
  for (let i = 0; i < squares.length; i++) if (squares[i]) picked.push(i);
  return picked.length ? selectionFromIndices(picked, cols) : null;
}
