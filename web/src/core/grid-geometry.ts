/**
 * Where squares go when the grid changes shape: flips and quarter turns of
 * the whole grid, and remaps that insert or remove rows and columns. The
 * grid-bound records all move their squares with these helpers.
 */

/** "rotate180" is used only for records turned together with a block. */
export type GridOperation = 'flipH' | 'flipV' | 'rotateCW' | 'rotateCCW' | 'rotate180';

export const isQuarterTurn = (op: GridOperation): boolean => op === 'rotateCW' || op === 'rotateCCW';

export function inverseOperation(op: GridOperation): GridOperation {
  if (op === 'rotateCW') return 'rotateCCW';
  if (op === 'rotateCCW') return 'rotateCW';
  return op;
}

export function turnedSize(op: GridOperation, cols: number, rows: number): { cols: number; rows: number } {
  return isQuarterTurn(op) ? { cols: rows, rows: cols } : { cols, rows };
}

/** The square (col, row) of a cols × rows grid after the operation, as [col, row]. */
export function turnSquare(op: GridOperation, col: number, row: number, cols: number, rows: number): [number, number] {
  switch (op) {
    case 'flipH':
      return [cols - 1 - col, row];
    case 'flipV':
      return [col, rows - 1 - row];
    case 'rotateCW':
      return [rows - 1 - row, col];
    case 'rotateCCW':
      return [row, cols - 1 - col];
    case 'rotate180':
      return [cols - 1 - col, rows - 1 - row];
  }
}

/** Index mover for a whole grid: old index → index in the turned grid. */
export function turnIndexMapper(op: GridOperation, cols: number, rows: number): (index: number) => number {
  const size = turnedSize(op, cols, rows);
  return (index) => {
    const r = Math.floor(index / cols);
    const c = index - r * cols;
    const [nc, nr] = turnSquare(op, c, r, cols, rows);
    return nr * size.cols + nc;
  };
}

/** Turns a full grid of values (into the given list of the same length, else a new one). */
export function turnValues<T extends Uint8Array | Uint16Array>(values: T, op: GridOperation, cols: number, rows: number, into?: T): T {
  const out = into ?? new (values.constructor as { new (n: number): T })(values.length);
  const size = turnedSize(op, cols, rows);
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) {
      const [nc, nr] = turnSquare(op, c, r, cols, rows);
      out[nr * size.cols + nc] = values[r * cols + c]!;
    }
  }
  return out;
}

/** A point in half-square units (0…2 × cols, 0…2 × rows) after the operation. */
export function turnHalfPoint(op: GridOperation, x: number, y: number, cols: number, rows: number): [number, number] {
  const W = 2 * cols;
  const H = 2 * rows;
  switch (op) {
    case 'flipH':
      return [W - x, y];
    case 'flipV':
      return [x, H - y];
    case 'rotateCW':
      return [H - y, x];
    case 'rotateCCW':
      return [y, W - x];
    case 'rotate180':
      return [W - x, H - y];
  }
}

/** Quadrant permutation of fractional stitches for each operation. */
export const QUADRANT_MOVES: Readonly<Record<GridOperation, readonly number[]>> = {
  flipH: [1, 0, 3, 2],
  flipV: [3, 2, 1, 0],
  rotateCW: [1, 2, 3, 0],
  rotateCCW: [3, 0, 1, 2],
  rotate180: [2, 3, 0, 1],
};

/**
 * Rows and columns of a grid remapped: for each new line the old one (−1 for
 * a new line) and for each old line the new one (−1 when removed).
 */
export interface GridRemap {
  oldCols: number;
  oldRows: number;
  newCols: number;
  newRows: number;
  rowMap: Int32Array;
  colMap: Int32Array;
  rowInverse: Int32Array;
  colInverse: Int32Array;
}

function inverseOf(map: Int32Array, oldSize: number): Int32Array {
  const inv = new Int32Array(oldSize).fill(-1);
  for (let i = 0; i < map.length; i++) if (map[i]! >= 0) inv[map[i]!] = i;
  return inv;
}

export function makeRemap(oldCols: number, oldRows: number, rowMap: Int32Array, colMap: Int32Array): GridRemap {
  return {
    oldCols,
    oldRows,
    newCols: colMap.length,
    newRows: rowMap.length,
    rowMap,
    colMap,
    rowInverse: inverseOf(rowMap, oldRows),
    colInverse: inverseOf(colMap, oldCols),
  };
}

/** The new index of an old square, −1 when its row or column is removed. */
export function remapIndex(remap: GridRemap, index: number): number {
  const r = Math.floor(index / remap.oldCols);
  const c = index - r * remap.oldCols;
  const nr = remap.rowInverse[r]!;
  const nc = remap.colInverse[c]!;
  return nr < 0 || nc < 0 ? -1 : nr * remap.newCols + nc;
}

/** Remaps a full grid of values (into the given list of the new size, else a new one); new squares get 0. */
export function remapValues<T extends Uint8Array | Uint16Array>(values: T, remap: GridRemap, into?: T): T {
  const out = into ?? new (values.constructor as { new (n: number): T })(remap.newCols * remap.newRows);
  for (let r = 0; r < remap.newRows; r++) {
    const base = r * remap.newCols;
    const or = remap.rowMap[r]!;
    if (or < 0) {
      if (into) out.fill(0, base, base + remap.newCols);
      continue;
    }
    for (let c = 0; c < remap.newCols; c++) {
      const oc = remap.colMap[c]!;
      out[base + c] = oc >= 0 ? values[or * remap.oldCols + oc]! : 0;
    }
  }
  return out;
}

/**
 * The values of the squares a remap removes, in row-major order of the old
 * grid; null when every one of them is 0 (nothing to keep for undo).
 */
export function removedValues<T extends Uint8Array | Uint16Array>(values: T, remap: GridRemap): T | null {
  const { oldCols, oldRows, rowInverse, colInverse } = remap;
  let removedCols = 0;
  for (let c = 0; c < oldCols; c++) if (colInverse[c]! < 0) removedCols++;
  let count = 0;
  for (let r = 0; r < oldRows; r++) count += rowInverse[r]! < 0 ? oldCols : removedCols;
  if (count === 0) return null;
  const out = new (values.constructor as { new (n: number): T })(count);
  let k = 0, any = false;
  for (let r = 0; r < oldRows; r++) {
    const base = r * oldCols;
    if (rowInverse[r]! < 0) {
      const row = values.subarray(base, base + oldCols);
      out.set(row, k);
      k += oldCols;
      if (!any) any = row.some((v) => v !== 0);
      continue;
    }
    if (removedCols === 0) continue;
    for (let c = 0; c < oldCols; c++) {
      if (colInverse[c]! >= 0) continue;
      const v = values[base + c]!;
      out[k++] = v;
      if (v !== 0) any = true;
    }
  }
  return any ? out : null;
}

/**
 * The old grid of values back from the remapped values and the removed ones
 * (as answered by removedValues; null stands for all 0), written into the
 * given list of the old size, else a new one.
 */
export function restoreValues<T extends Uint8Array | Uint16Array>(values: T, remap: GridRemap, removed: T | null, into?: T): T {
  const { oldCols, oldRows, newCols, rowInverse, colInverse } = remap;
  const out = into ?? new (values.constructor as { new (n: number): T })(oldCols * oldRows);
  let k = 0;
  for (let r = 0; r < oldRows; r++) {
    const base = r * oldCols;
    const nr = rowInverse[r]!;
    if (nr < 0) {
      if (removed) out.set(removed.subarray(k, k + oldCols), base);
      else out.fill(0, base, base + oldCols);
      k += oldCols;
      continue;
    }
    const from = nr * newCols;
    for (let c = 0; c < oldCols; c++) {
      const nc = colInverse[c]!;
      if (nc >= 0) out[base + c] = values[from + nc]!;
      else out[base + c] = removed ? removed[k++]! : 0;
    }
  }
  return out;
}

/**
 * A half-square coordinate along one axis after a remap: x maps to
 * 2 × (new line of floor(x / 2)) + x mod 2; the far edge maps past the new
 * line of the last old line. Null when the point lies on a removed line.
 */
export function remapHalf(x: number, inverse: Int32Array, newSize: number): number | null {
  const oldSize = inverse.length;
  if (x === 2 * oldSize) {
    const last = inverse[oldSize - 1]!;
    return 2 * (last < 0 ? newSize : last + 1);
  }
  const line = inverse[Math.floor(x / 2)]!;
  if (line < 0) return null;
  return 2 * line + (x % 2);
}
