import type { Rect } from './rect';

/**
 * A selection: a rectangle plus one mask byte per square of it (row-major,
 * 1 = selected). The document keeps either null or a trimmed, non-empty
 * selection inside the grid.
 */
export interface Selection extends Rect {
  mask: Uint8Array;
}

export function selectionContains(sel: Selection, col: number, row: number): boolean {
  const c = col - sel.col;
  const r = row - sel.row;
  if (c < 0 || r < 0 || c >= sel.cols || r >= sel.rows) return false;
  return sel.mask[r * sel.cols + c] === 1;
}
