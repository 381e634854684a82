/**
 * The one region walk of the chart core: the squares of one value connected
 * to a start square (through edges, or edges and corners), or every square of
 * that value, limited to a selection. The bucket fill and the same-colour
 * wand both use it. It works on typed arrays row by row and hands out runs of
 * neighbouring squares, so a region of millions of squares is a few thousand
 * runs, written with `fill` and kept compactly by the history.
 */
import type { Rect } from './rect';

/** A selection's shape: a rectangle and one byte per square of it (1 = selected). */
export interface RegionLimit extends Rect {
  mask: Uint8Array;
}

const PACK = 2 ** 26;

export interface RegionOptions {
  /** Every square of the start value, not only the connected ones. */
  everywhere?: boolean;
  /** Squares touching at a corner count as connected. */
  diagonals?: boolean;
  /** Only squares inside this selection are taken. */
  limit?: RegionLimit | null;
}

/**
 * Square runs [start, end) of a chart, gathered once each: a growable list of
 * index pairs plus one mark byte per square, so walks from several seeds never
 * take a square twice.
 */
export class SquareRuns {
  /** Kept while walking: one byte per square of the chart, 1 = taken. */
  private marks: Uint8Array | null = null;
  /** The runs as [start, end) pairs; the first `length` pairs are in use. */
  private data = new Uint32Array(256);
  private n = 0;
  private squares = 0;
  minCol = Infinity;
  maxCol = -1;
  minRow = Infinity;
  maxRow = -1;

  constructor(
    readonly cols: number,
    readonly rows: number,
  ) {}

  /**
   * Kept while walking without a limit: one bit per square, set at the first
   * square of each run taken (such runs are whole row stretches of one value).
   */
  private starts: Uint32Array | null = null;

  /** The mark bytes, made on first use (a plain run list needs none); runs already taken are marked. */
  taken(): Uint8Array {
    if (this.marks === null) {
      this.marks = new Uint8Array(this.cols * this.rows);
      for (let k = 0; k < this.n; k++) this.marks.fill(1, this.data[k * 2]!, this.data[k * 2 + 1]!);
    }
    return this.marks;
  }

  /** Whether the walk by run starts may go on: no walk has marked single squares yet. */
  get marksRunStarts(): boolean {
    return this.marks === null;
  }

  /** The run-start bits, made on first use. */
  runStarts(): Uint32Array {
    this.starts ??= new Uint32Array(Math.ceil((this.cols * this.rows) / 32));
    return this.starts;
  }

  /** Adds the squares [start, end): part of one row, or a run across rows (its rectangle then takes whole rows). */
  add(start: number, end: number): void {
    if (end <= start) return;
    if (this.n * 2 + 2 > this.data.length) {
      const next = new Uint32Array(this.data.length * 2);
      next.set(this.data);
      this.data = next;
    }
    this.data[this.n * 2] = start;
    this.data[this.n * 2 + 1] = end;
    this.n++;
    this.squares += end - start;
    const row = (start / this.cols) | 0;
    const lastRow = ((end - 1) / this.cols) | 0;
    // A run past the end of its row (a whole-grid erase) takes every column of the rows it spans.
    const c0 = lastRow === row ? start - row * this.cols : 0;
    const c1 = lastRow === row ? end - 1 - row * this.cols : this.cols - 1;
    if (c0 < this.minCol) this.minCol = c0;
    if (c1 > this.maxCol) this.maxCol = c1;
    if (row < this.minRow) this.minRow = row;
    if (lastRow > this.maxRow) this.maxRow = lastRow;
  }

  /** Number of runs. */
  get length(): number {
    return this.n;
  }

  /** Number of squares in all runs. */
  get size(): number {
    return this.squares;
  }

  /** The runs as [start, end) pairs, sorted by start (the walk hands them out in its own order). */
  sorted(): Uint32Array {
    // A walk down a plain region hands its runs out in order already.
    let ordered = true;
    for (let k = 1; k < this.n && ordered; k++) ordered = this.data[k * 2]! > this.data[k * 2 - 2]!;
    if (ordered) return this.pairs();
    // Runs never overlap, so sorting by start alone orders them; start and
    // length share one exact number (a chart has far fewer than 2^26 squares).
    const keys = new Float64Array(this.n);
    for (let k = 0; k < this.n; k++) keys[k] = this.data[k * 2]! * PACK + (this.data[k * 2 + 1]! - this.data[k * 2]!);
    keys.sort();
    const out = new Uint32Array(this.n * 2);
    for (let k = 0; k < this.n; k++) {
      const start = Math.floor(keys[k]! / PACK);
      out[k * 2] = start;
      out[k * 2 + 1] = start + (keys[k]! - start * PACK);
    }
    return out;
  }

  /** The runs as [start, end) pairs in the order they were added. */
  pairs(): Uint32Array {
    return this.data.slice(0, this.n * 2);
  }

  /** The bounding rectangle of the runs. */
  bounds(): Rect {
    if (this.n === 0) return { col: 0, row: 0, cols: 0, rows: 0 };
    return { col: this.minCol, row: this.minRow, cols: this.maxCol - this.minCol + 1, rows: this.maxRow - this.minRow + 1 };
  }

  /** Every square index, ascending. */
  indices(): Uint32Array {
    const runs = this.sorted();
    const out = new Uint32Array(this.squares);
    let k = 0;
    for (let r = 0; r < runs.length; r += 2) for (let i = runs[r]!; i < runs[r + 1]!; i++) out[k++] = i;
    return out;
  }
}

/**
 * The squares of [start, end) runs that lie on a grid of `squares` squares:
 * a run is cut at the grid's end and one that starts off it (or is empty)
 * counts nothing. Writers that keep one value per square of the runs, in
 * their order, walk them the same way.
 */
/** A run [from, to), already cut at the grid's end, that holds squares of the grid. */
export const isRunOnGrid = (from: number, to: number): boolean => Number.isInteger(from) && from >= 0 && to > from;

export function runSquareCount(runs: ArrayLike<number>, squares: number): number {
  let n = 0;
  for (let k = 0; k + 1 < runs.length; k += 2) {
    const from = runs[k]!, to = Math.min(runs[k + 1]!, squares);
    if (isRunOnGrid(from, to)) n += to - from;
  }
  return n;
}

/** The walk's stack, doubled when it has no room for `size` entries. */
function withRoom(stack: Int32Array<ArrayBuffer>, size: number): Int32Array<ArrayBuffer> {
  if (size <= stack.length) return stack;
  const next = new Int32Array(stack.length * 2);
  next.set(stack);
  return next;
}

/** Whether square (c, r) lies in the limit (always, without one). */
function inLimit(limit: RegionLimit | null, c: number, r: number): boolean {
  if (limit === null) return true;
  const lc = c - limit.col;
  const lr = r - limit.row;
  return lc >= 0 && lr >= 0 && lc < limit.cols && lr < limit.rows && limit.mask[lr * limit.cols + lc] === 1;
}

/** Whether square (c, r) may still be taken: not taken yet, holding the value, inside the limit. */
function open(values: ArrayLike<number>, taken: Uint8Array, cols: number, c: number, r: number, value: number, limit: RegionLimit | null): boolean {
  const i = r * cols + c;
  return taken[i] === 0 && values[i] === value && inLimit(limit, c, r);
}

/**
 * Adds the region of the value at (col, row) to `into`. A start outside the
 * grid or the limit, or already taken, adds nothing.
 */
export function walkRegion(values: ArrayLike<number>, col: number, row: number, options: RegionOptions, into: SquareRuns): void {
  const { cols, rows } = into;
  if (!Number.isInteger(col) || !Number.isInteger(row) || col < 0 || row < 0 || col >= cols || row >= rows) return;
  const limit = options.limit ?? null;
  const value = values[row * cols + col]!;
  if (!inLimit(limit, col, row)) return;
  const reach = options.diagonals ? 1 : 0;
  if (limit === null && !options.everywhere && into.marksRunStarts) {
    walkUnlimited(values, row * cols + col, value, reach, into.runStarts(), into);
    return;
  }
  const taken = into.taken();
  if (options.everywhere) {
    takeEverywhere(values, value, limit, taken, into);
    return;
  }
  if (!open(values, taken, cols, col, row, value, limit)) return;
  let stack = new Int32Array(512);
  let sp = 0;
  stack[sp++] = col;
  stack[sp++] = row;
  while (sp > 0) {
    const r = stack[--sp]!;
    const c = stack[--sp]!;
    if (!open(values, taken, cols, c, r, value, limit)) continue;
    let left = c;
    let right = c;
    while (left > 0 && open(values, taken, cols, left - 1, r, value, limit)) left--;
    while (right < cols - 1 && open(values, taken, cols, right + 1, r, value, limit)) right++;
    const base = r * cols;
    taken.fill(1, base + left, base + right + 1);
    into.add(base + left, base + right + 1);
    const from = Math.max(0, left - reach);
    const to = Math.min(cols - 1, right + reach);
    for (let nr = r - 1; nr <= r + 1; nr += 2) {
      if (nr < 0 || nr >= rows) continue;
      let x = from;
      while (x <= to) {
        if (!open(values, taken, cols, x, nr, value, limit)) {
          x++;
          continue;
        }
        stack = withRoom(stack, sp + 2);
        stack[sp++] = x;
        stack[sp++] = nr;
        while (x <= to && open(values, taken, cols, x, nr, value, limit)) x++;
      }
    }
  }
}

/**
 * The walk without a limit, on square indices only: the common case (no
 * selection). Every run it takes is a whole row stretch of the value, so only
 * its first square is marked, and neighbour rows are scanned on the values
 * alone, looking at the marks once per stretch found. A run found from
 * a parent run never scans back over the parent's own stretch (those squares
 * are the parent), so a square is read about twice in all.
 */
function walkUnlimited(values: ArrayLike<number>, start: number, value: number, reach: number, starts: Uint32Array, into: SquareRuns): void {
  const { cols, rows } = into;
  // Spans waiting to be looked around: [left, right) as square indices, then
  // the columns [from, to) of their parent's run, or -1 for the seed.
  let stack = new Int32Array(512);
  let sp = 0;
  const r0 = (start / cols) | 0;
  let left = start;
  let right = start + 1;
  while (left > r0 * cols && values[left - 1] === value) left--;
  while (right < r0 * cols + cols && values[right] === value) right++;
  if ((starts[left >>> 5]! >>> (left & 31)) & 1) return;
  starts[left >>> 5] |= 1 << (left & 31);
  into.add(left, right);
  stack[sp++] = left;
  stack[sp++] = right;
  stack[sp++] = -1;
  stack[sp++] = -1;
  while (sp > 0) {
    const parentTo = stack[--sp]!;
    const parentFrom = stack[--sp]!;
    const runEnd = stack[--sp]!;
    const runStart = stack[--sp]!;
    const r = (runStart / cols) | 0;
    const rowStart = r * cols;
    const from = Math.max(runStart - rowStart - reach, 0);
    const to = Math.min(runEnd - rowStart + reach, cols);
    for (let nr = r - 1; nr <= r + 1; nr += 2) {
      if (nr < 0 || nr >= rows) continue;
      const base = nr * cols;
      // Toward the parent only the stretches beside its run are new.
      const parentRow = parentFrom >= 0 && ((parentFrom / cols) | 0) === nr;
      const skipFrom = parentRow ? parentFrom - base : to;
      const skipTo = parentRow ? parentTo - base : to;
      for (let part = 0; part < 2; part++) {
        let i = base + (part === 0 ? from : Math.max(from, skipTo));
        const end = base + (part === 0 ? Math.min(to, skipFrom) : to);
        while (i < end) {
          if (values[i] !== value) {
            i++;
            continue;
          }
          let s = i;
          if (s === base + from || (part === 1 && s === base + Math.max(from, skipTo))) while (s > base && values[s - 1] === value) s--;
          if ((starts[s >>> 5]! >>> (s & 31)) & 1) {
            while (i < end && values[i] === value) i++;
            continue;
          }
          let e = i + 1;
          while (e < base + cols && values[e] === value) e++;
          starts[s >>> 5] |= 1 << (s & 31);
          into.add(s, e);
          stack = withRoom(stack, sp + 4);
          stack[sp++] = s;
          stack[sp++] = e;
          stack[sp++] = runStart;
          stack[sp++] = runEnd;
          i = e;
        }
      }
    }
  }
}

function takeEverywhere(values: ArrayLike<number>, value: number, limit: RegionLimit | null, taken: Uint8Array, into: SquareRuns): void {
  const { cols } = into;
  const r0 = limit ? Math.max(0, limit.row) : 0;
  const r1 = limit ? Math.min(into.rows, limit.row + limit.rows) : into.rows;
  const c0 = limit ? Math.max(0, limit.col) : 0;
  const c1 = limit ? Math.min(cols, limit.col + limit.cols) : cols;
  for (let r = r0; r < r1; r++) {
    let c = c0;
    while (c < c1) {
      if (!open(values, taken, cols, c, r, value, limit)) {
        c++;
        continue;
      }
      const start = c;
      while (c < c1 && open(values, taken, cols, c, r, value, limit)) c++;
      taken.fill(1, r * cols + start, r * cols + c);
      into.add(r * cols + start, r * cols + c);
    }
  }
}
