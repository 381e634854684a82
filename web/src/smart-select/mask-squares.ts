// A smart-selection mask (one byte per picture pixel) read back as squares:
// a square is taken when the mask covers its centre pixel; then the squares
// grow (or shrink) by whole squares in every direction.
import type { Selection } from '../core';
import type { MaskAnswer } from '../services';

export function maskSquares(mask: MaskAnswer, cols: number, rows: number): Uint8Array {
  const out = new Uint8Array(cols * rows);
  if (mask.width <= 0 || mask.height <= 0 || mask.data.length < mask.width * mask.height) return out;
  const xs = new Int32Array(cols);
  for (let col = 0; col < cols; col++) xs[col] = Math.min(mask.width - 1, Math.floor(((col + 0.5) * mask.width) / cols));
  for (let row = 0; row < rows; row++) {
    const base = Math.min(mask.height - 1, Math.floor(((row + 0.5) * mask.height) / rows)) * mask.width;
    const o = row * cols;
    for (let col = 0; col < cols; col++) if (mask.data[base + xs[col]!]! >= 128) out[o + col] = 1;
  }
  return out;
}

/** How many squares of a line of `length` the window around each one holds. */
function windowSizes(length: number, reach: number): Int32Array {
  const sizes = new Int32Array(length);
  for (let i = 0; i < length; i++) sizes[i] = Math.min(length - 1, i + reach) - Math.max(0, i - reach) + 1;
  return sizes;
}

/**
 * Grows the squares by `grow` in every direction (a square reach), or shrinks
 * them when it is negative: a sliding count along each row, then one down the
 * columns, kept for all columns at once so both passes read rows in order.
 */
export function growSquares(squares: Uint8Array, cols: number, rows: number, grow: number): Uint8Array {
  const reach = Math.abs(Math.trunc(grow));
  if (reach === 0) return squares;
  const any = grow > 0;
  const across = new Uint8Array(squares.length);
  const colSizes = windowSizes(cols, reach);
  for (let row = 0; row < rows; row++) {
    const o = row * cols;
    let count = 0;
    for (let i = 0; i < Math.min(cols, reach); i++) count += squares[o + i]!;
    for (let i = 0; i < cols; i++) {
      if (i + reach < cols) count += squares[o + i + reach]!;
      if (i - reach - 1 >= 0) count -= squares[o + i - reach - 1]!;
      across[o + i] = any ? (count > 0 ? 1 : 0) : count === colSizes[i] ? 1 : 0;
    }
  }
  const out = new Uint8Array(squares.length);
  const rowSizes = windowSizes(rows, reach);
  const counts = new Int32Array(cols);
  for (let r = 0; r < Math.min(rows, reach); r++) for (let c = 0; c < cols; c++) counts[c]! += across[r * cols + c]!;
  for (let row = 0; row < rows; row++) {
    const enter = row + reach, leave = row - reach - 1;
    if (enter < rows) for (let c = 0, o = enter * cols; c < cols; c++) counts[c]! += across[o + c]!;
    if (leave >= 0) for (let c = 0, o = leave * cols; c < cols; c++) counts[c]! -= across[o + c]!;
    const o = row * cols, size = rowSizes[row]!;
    for (let c = 0; c < cols; c++) out[o + c] = any ? (counts[c]! > 0 ? 1 : 0) : counts[c] === size ? 1 : 0;
  }
  return out;
}

/** The selection of the squares the mask covers, grown; null when none. */
export function maskSelection(mask: MaskAnswer, cols: number, rows: number, grow: number): Selection | null {
  const squares = growSquares(maskSquares(mask, cols, rows), cols, rows, grow);
  let c0 = cols, r0 = rows, c1 = -1, r1 = -1;
  for (let row = 0; row < rows; row++) {
    const o = row * cols;
    for (let col = 0; col < cols; col++) {
      if (!squares[o + col]) continue;
      if (col < c0) c0 = col;
      if (col > c1) c1 = col;
      if (row < r0) r0 = row;
      r1 = row;
    }
  }
  if (c1 < 0) return null;
  const width = c1 - c0 + 1, height = r1 - r0 + 1;
  const bits = new Uint8Array(width * height);
  for (let row = 0; row < height; row++) bits.set(squares.subarray((r0 + row) * cols + c0, (r0 + row) * cols + c0 + width), row * width);
  return { col: c0, row: r0, cols: width, rows: height, mask: bits };
}
