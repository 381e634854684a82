/** A rectangle of squares; empty when cols or rows ≤ 0. */
export interface Rect {
  col: number;
  row: number;
  cols: number;
  rows: number;
}

export const EMPTY_RECT: Readonly<Rect> = Object.freeze({ col: 0, row: 0, cols: 0, rows: 0 });

export function isEmptyRect(r: Rect): boolean {
  return r.cols <= 0 || r.rows <= 0;
}

/** Bounding rectangle of both; the union with an empty rectangle is the other one. */
export function unionRect(a: Rect, b: Rect): Rect {
  if (isEmptyRect(a)) return isEmptyRect(b) ? { ...EMPTY_RECT } : { ...b };
  if (isEmptyRect(b)) return { ...a };
  const col = Math.min(a.col, b.col);
  const row = Math.min(a.row, b.row);
  return {
    col,
    row,
    cols: Math.max(a.col + a.cols, b.col + b.cols) - col,
    rows: Math.max(a.row + a.rows, b.row + b.rows) - row,
  };
}

/** Bounding rectangle of square indices of a grid `cols` wide. */
export function rectOfIndices(indices: ArrayLike<number>, cols: number): Rect {
  const n = indices.length;
  if (n === 0 || cols <= 0) return { ...EMPTY_RECT };
  let minC = Infinity, maxC = -Infinity, minR = Infinity, maxR = -Infinity;
  for (let i = 0; i < n; i++) {
    const idx = indices[i]!;
    const r = Math.floor(idx / cols);
    const c = idx - r * cols;
    if (c < minC) minC = c;
    if (c > maxC) maxC = c;
    if (r < minR) minR = r;
    if (r > maxR) maxR = r;
  }
  return { col: minC, row: minR, cols: maxC - minC + 1, rows: maxR - minR + 1 };
}

export function intersectRect(a: Rect, b: Rect): Rect {
  const col = Math.max(a.col, b.col);
  const row = Math.max(a.row, b.row);
  const cols = Math.min(a.col + a.cols, b.col + b.cols) - col;
  const rows = Math.min(a.row + a.rows, b.row + b.rows) - row;
  return cols > 0 && rows > 0 ? { col, row, cols, rows } : { ...EMPTY_RECT };
}

/** The rectangle clipped to a cols × rows grid. */
export function clipRect(r: Rect, cols: number, rows: number): Rect {
  return intersectRect(r, { col: 0, row: 0, cols, rows });
}

export function rectContains(r: Rect, col: number, row: number): boolean {
  return col >= r.col && row >= r.row && col < r.col + r.cols && row < r.row + r.rows;
}
