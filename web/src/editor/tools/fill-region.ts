/**
 * The squares a bucket fill takes: regions of one value connected through
 * edges (or edges and corners), or every square of the value, limited to the
 * selection. Works on plain values so marked squares can read as their own
 * values (65,536 + the colour kept under the mark).
 */
import { selectionContains, type Selection } from '../../core';

export interface RegionOptions {
  everywhere: boolean;
  diagonals: boolean;
  limit: Selection | null;
}

/** Collects square indices once each, in a growable list. */
export class IndexSet {
  readonly marks: Uint8Array;
  private list = new Uint32Array(1024);
  private n = 0;
  constructor(squares: number) {
    this.marks = new Uint8Array(squares);
  }
  add(i: number): void {
    if (this.marks[i]) return;
    this.marks[i] = 1;
    if (this.n === this.list.length) {
      const next = new Uint32Array(this.list.length * 2);
      next.set(this.list);
      this.list = next;
    }
    this.list[this.n++] = i;
  }
  get size(): number {
    return this.n;
  }
  values(): Uint32Array {
    return this.list.subarray(0, this.n);
  }
}

/** Adds the region of the value at (col, row) to `into`. */
export function addRegion(
  values: ArrayLike<number>,
  cols: number,
  rows: number,
  col: number,
  row: number,
  options: RegionOptions,
  into: IndexSet,
): void {
  const value = values[row * cols + col]!;
  const limit = options.limit;
  const inside = (c: number, r: number) => !limit || selectionContains(limit, c, r);
  if (options.everywhere) {
    for (let r = 0; r < rows; r++) {
      for (let c = 0; c < cols; c++) {
        const i = r * cols + c;
        if (values[i] === value && inside(c, r)) into.add(i);
      }
    }
    return;
  }
  const taken = into.marks;
  const ok = (c: number, r: number) => {
    const i = r * cols + c;
    return !taken[i] && values[i] === value && inside(c, r);
  };
  if (!ok(col, row)) return;
  let stack = new Int32Array(512);
  let sp = 0;
  const push = (c: number, r: number) => {
    if (sp + 2 > stack.length) {
      const next = new Int32Array(stack.length * 2);
      next.set(stack);
      stack = next;
    }
    stack[sp++] = c;
    stack[sp++] = r;
  };
  const reach = options.diagonals ? 1 : 0;
  push(col, row);
  while (sp > 0) {
    const r = stack[--sp]!;
    const c = stack[--sp]!;
    if (!ok(c, r)) continue;
    let left = c, right = c;
    while (left > 0 && ok(left - 1, r)) left--;
    while (right < cols - 1 && ok(right + 1, r)) right++;
    for (let x = left; x <= right; x++) into.add(r * cols + x);
    const from = Math.max(0, left - reach), to = Math.min(cols - 1, right + reach);
    for (const nr of [r - 1, r + 1]) {
      if (nr < 0 || nr >= rows) continue;
      let x = from;
      while (x <= to) {
        if (ok(x, nr)) {
          push(x, nr);
          while (x <= to && ok(x, nr)) x++;
        } else x++;
      }
    }
  }
}
