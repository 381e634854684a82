/**
 * Collects the squares a brush stroke covers: Bresenham lines between
 * samples, the brush footprint at each visited square and its mirror images.
 * Each square is taken once per stroke; what was added since the last call is
 * handed out so a frame paints only new squares.
 */
import type { MirrorMode } from '../ui-store';

/** Visits every square of the line from (c0, r0) to (c1, r1), both ends included. */
export function bresenham(c0: number, r0: number, c1: number, r1: number, visit: (col: number, row: number) => void): void {
  const dc = Math.abs(c1 - c0), dr = -Math.abs(r1 - r0);
  const sc = c0 < c1 ? 1 : -1, sr = r0 < r1 ? 1 : -1;
  let err = dc + dr;
  let c = c0, r = r0;
  for (;;) {
    visit(c, r);
    if (c === c1 && r === r1) return;
    const e2 = 2 * err;
    if (e2 >= dr) { err += dr; c += sc; }
    if (e2 <= dc) { err += dc; r += sr; }
  }
}

/** The first column (or row) of an n-square footprint around a square; even sizes lean towards the pointer. */
export function footprintStart(at: number, size: number, fraction: number): number {
  const n = Math.max(1, Math.floor(size));
  if (n % 2 === 1) return at - (n - 1) / 2;
  return at - n / 2 + (fraction >= 0.5 ? 1 : 0);
}

/** A square and its mirror images in a chart of cols × rows (duplicates removed). */
export function mirrorImages(col: number, row: number, cols: number, rows: number, mirror: MirrorMode): [number, number][] {
  const out: [number, number][] = [[col, row]];
  const add = (c: number, r: number) => {
    if (!out.some(([x, y]) => x === c && y === r)) out.push([c, r]);
  };
  if (mirror === 'leftRight' || mirror === 'both') add(cols - 1 - col, row);
  if (mirror === 'topBottom' || mirror === 'both') add(col, rows - 1 - row);
  if (mirror === 'both') add(cols - 1 - col, rows - 1 - row);
  return out;
}

export class StrokeCollector {
  private readonly taken: Uint8Array;
  private list = new Uint32Array(256);
  private count = 0;
  private pendingFrom = 0;
  private anchor: { col: number; row: number } | null = null;
  private fx = 0.5;
  private fy = 0.5;

  constructor(
    readonly cols: number,
    readonly rows: number,
    readonly brushSize = 1,
    readonly mirror: MirrorMode = 'off',
  ) {
    this.taken = new Uint8Array(cols * rows);
  }

  get size(): number {
    return this.count;
  }
  get last(): { col: number; row: number } | null {
    return this.anchor;
  }

  /** Adds a sample; a later sample joins the previous one by a line. */
  add(col: number, row: number, fx = 0.5, fy = 0.5): void {
    this.fx = fx;
    this.fy = fy;
    if (!this.anchor) {
      this.stampAt(col, row);
    } else if (this.anchor.col !== col || this.anchor.row !== row) {
      bresenham(this.anchor.col, this.anchor.row, col, row, (c, r) => this.stampAt(c, r));
    }
    this.anchor = { col, row };
  }

  /** Adds a straight line (same visiting as samples) without moving the anchor's history. */
  addLine(c0: number, r0: number, c1: number, r1: number): void {
    bresenham(c0, r0, c1, r1, (c, r) => this.stampAt(c, r));
    this.anchor = { col: c1, row: r1 };
  }

  /** The squares added since the last call. */
  takePending(): Uint32Array {
    const out = this.list.slice(this.pendingFrom, this.count);
    this.pendingFrom = this.count;
    return out;
  }

  /** Every square of the stroke, in the order taken. */
  all(): Uint32Array {
    return this.list.subarray(0, this.count);
  }

  reset(): void {
    for (let k = 0; k < this.count; k++) this.taken[this.list[k]!] = 0;
    this.count = 0;
    this.pendingFrom = 0;
    this.anchor = null;
  }

  /** The squares a brush at (col, row) would cover, with mirror images; nothing is taken. */
  footprint(col: number, row: number, fx = 0.5, fy = 0.5): number[] {
    const out: number[] = [];
    this.visitFootprint(col, row, fx, fy, (i) => {
      if (!out.includes(i)) out.push(i);
    });
    return out;
  }

  private visitFootprint(col: number, row: number, fx: number, fy: number, take: (index: number) => void): void {
    const n = Math.max(1, Math.floor(this.brushSize));
    const c0 = footprintStart(col, n, fx), r0 = footprintStart(row, n, fy);
    const { cols, rows } = this;
    for (let r = r0; r < r0 + n; r++) {
      for (let c = c0; c < c0 + n; c++) {
        for (const [mc, mr] of mirrorImages(c, r, cols, rows, this.mirror)) {
          if (mc < 0 || mr < 0 || mc >= cols || mr >= rows) continue;
          take(mr * cols + mc);
        }
      }
    }
  }

  private stampAt(col: number, row: number): void {
    this.visitFootprint(col, row, this.fx, this.fy, (i) => {
      if (this.taken[i]) return;
      this.taken[i] = 1;
      if (this.count === this.list.length) {
        const next = new Uint32Array(this.list.length * 2);
        next.set(this.list);
        this.list = next;
      }
      this.list[this.count++] = i;
    });
  }
}
