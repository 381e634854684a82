// Shape counts on a grid of cells: pieces (filled cells joined through edges
// or corners) and holes (empty cells joined through edges that do not reach
// the outside). On a staggered grid a cell has six neighbours and both counts
// use them. Also the cell-level growing and shrinking that lettering and the
// fine reference need.

/** How cells sit: square, or with odd rows (or columns) moved by half a cell. */
export interface Lattice {
  offset: 'rows' | 'columns' | null;
  /** Chart column and row of the grid's first cell: the stagger follows the chart. */
  colBase: number;
  rowBase: number;
}

export const SQUARE_LATTICE: Lattice = Object.freeze({ offset: null, colBase: 0, rowBase: 0 });

export interface Topology {
  pieces: number;
  holes: number;
}

const odd = (n: number) => ((n % 2) + 2) % 2 === 1;

/**
 * Calls `visit` for each neighbour of (c, r). Square grids: the four edge
 * neighbours, and the four corners when `corners`. Staggered grids: the six
 * cells that touch.
 */
export function forEachNeighbour(
  lattice: Lattice,
  c: number,
  r: number,
  corners: boolean,
  visit: (c: number, r: number) => void,
): void {
  if (lattice.offset === 'rows') {
    const side = odd(r + lattice.rowBase) ? 1 : -1;
    visit(c - 1, r);
    visit(c + 1, r);
    visit(c, r - 1);
    visit(c + side, r - 1);
    visit(c, r + 1);
    visit(c + side, r + 1);
    return;
  }
  if (lattice.offset === 'columns') {
    const side = odd(c + lattice.colBase) ? 1 : -1;
    visit(c, r - 1);
    visit(c, r + 1);
    visit(c - 1, r);
    visit(c - 1, r + side);
    visit(c + 1, r);
    visit(c + 1, r + side);
    return;
  }
  visit(c - 1, r);
  visit(c + 1, r);
  visit(c, r - 1);
  visit(c, r + 1);
  if (corners) {
    visit(c - 1, r - 1);
    visit(c + 1, r - 1);
    visit(c - 1, r + 1);
    visit(c + 1, r + 1);
  }
}

/** Number of groups of cells whose `filled` state is `want`, walked without recursion. */
function countGroups(filled: Uint8Array, cols: number, rows: number, want: number, corners: boolean, lattice: Lattice): number {
  const seen = new Uint8Array(cols * rows);
  const stack = new Int32Array(cols * rows);
  let groups = 0;
  for (let start = 0; start < filled.length; start++) {
    if (seen[start] || filled[start] !== want) continue;
    groups++;
    seen[start] = 1;
    let top = 0;
    stack[top++] = start;
    while (top > 0) {
      const i = stack[--top]!;
      if (lattice.offset === null) {
        // Square cells, the common case, without a call per neighbour.
        const c = i % cols;
        const r = (i - c) / cols;
        for (let dr = -1; dr <= 1; dr++) {
          const nr = r + dr;
          if (nr < 0 || nr >= rows) continue;
          for (let dc = -1; dc <= 1; dc++) {
            if ((dr === 0 && dc === 0) || (!corners && dr !== 0 && dc !== 0)) continue;
            const nc = c + dc;
            if (nc < 0 || nc >= cols) continue;
            const n = nr * cols + nc;
            if (seen[n] || filled[n] !== want) continue;
            seen[n] = 1;
            stack[top++] = n;
          }
        }
        continue;
      }
      forEachNeighbour(lattice, i % cols, Math.floor(i / cols), corners, (nc, nr) => {
        if (nc < 0 || nr < 0 || nc >= cols || nr >= rows) return;
        const n = nr * cols + nc;
        if (seen[n] || filled[n] !== want) return;
        seen[n] = 1;
        stack[top++] = n;
      });
    }
  }
  return groups;
}

/** Pieces and holes of the non-zero cells; the grid is padded by one empty cell first. */
export function countTopology(cells: ArrayLike<number>, cols: number, rows: number, lattice: Lattice = SQUARE_LATTICE): Topology {
  const pc = cols + 2;
  const pr = rows + 2;
  const filled = new Uint8Array(pc * pr);
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) if (cells[r * cols + c] !== 0) filled[(r + 1) * pc + c + 1] = 1;
  }
  const padded: Lattice = { offset: lattice.offset, colBase: lattice.colBase - 1, rowBase: lattice.rowBase - 1 };
  const pieces = countGroups(filled, pc, pr, 1, true, padded);
  // The padding ring is one empty group reaching the outside; every other one is a hole.
  const holes = countGroups(filled, pc, pr, 0, false, padded) - 1;
  return { pieces, holes };
}

/** One pass of a square window of half-width k along rows or columns: any (grow) or all (shrink). */
function windowPass(src: Uint8Array, cols: number, rows: number, k: number, horizontal: boolean, grow: boolean): Uint8Array<ArrayBuffer> {
  const out = new Uint8Array(src.length);
  const lines = horizontal ? rows : cols;
  const length = horizontal ? cols : rows;
  const lineStride = horizontal ? cols : 1;
  const step = horizontal ? 1 : cols;
  const full = 2 * k + 1;
  for (let line = 0; line < lines; line++) {
    const start = line * lineStride;
    let count = 0;
    for (let pos = -k; pos < length + k; pos++) {
      const enter = pos + k;
      if (enter < length) count += src[start + enter * step]!;
      const leave = pos - k - 1;
      if (leave >= 0) count -= src[start + leave * step]!;
      if (pos >= 0 && pos < length) out[start + pos * step] = grow ? (count > 0 ? 1 : 0) : count === full ? 1 : 0;
    }
  }
  return out;
}

/**
 * Closing with a square window: grown, then shrunk, by k cells. The mask is
 * padded by k + 1 empty cells first so growing is never cut off; the answer
 * is the padded mask.
 */
export function closeMask(cells: ArrayLike<number>, cols: number, rows: number, k: number): { cells: Uint8Array; cols: number; rows: number } {
  const pad = k + 1;
  const pc = cols + 2 * pad;
  const pr = rows + 2 * pad;
  let mask: Uint8Array<ArrayBuffer> = new Uint8Array(pc * pr);
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) if (cells[r * cols + c] !== 0) mask[(r + pad) * pc + c + pad] = 1;
  }
  if (k > 0) {
    mask = windowPass(windowPass(mask, pc, pr, k, true, true), pc, pr, k, false, true);
    mask = windowPass(windowPass(mask, pc, pr, k, true, false), pc, pr, k, false, false);
  }
  return { cells: mask, cols: pc, rows: pr };
}
