import type { Stamp } from '../../../src/core';

/** A stamp as rows of characters: "." empty, else the key's digit (keys below 10). */
export function drawn(stamp: Stamp): string[] {
  const rows: string[] = [];
  for (let r = 0; r < stamp.rows; r++) {
    let line = '';
    for (let c = 0; c < stamp.cols; c++) {
      const v = stamp.cells[r * stamp.cols + c]!;
      line += v === 0 ? '.' : String(v);
    }
    rows.push(line);
  }
  return rows;
}

/** Layout cells (0, 1, 2) as rows of ".", "#", "o". */
export function layoutRows(l: { cols: number; rows: number; cells: ArrayLike<number> }): string[] {
  const rows: string[] = [];
  for (let r = 0; r < l.rows; r++) {
    let line = '';
    for (let c = 0; c < l.cols; c++) line += ['.', '#', 'o'][l.cells[r * l.cols + c]!] ?? '?';
    rows.push(line);
  }
  return rows;
}
