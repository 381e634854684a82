/** Cached pictures of square blocks, in buckets per square size, least recently used out first. */
import type { CanvasLike } from './types';

export interface DirtyRect { col0: number; row0: number; col1: number; row1: number }

export interface Tile {
  tx: number; ty: number;
  canvas: CanvasLike;
  width: number; height: number;
  lastUsed: number;
  dirty: DirtyRect | null;
  /** The first chart row still to be painted while the tile is painted over several frames; absent once complete. */
  nextRow?: number;
}

/** n × n squares per tile: the largest power of two ≤ 256 with n × side ≤ 512 device px. */
export function tileSquares(cw: number, ch: number): number {
  const side = Math.max(cw, ch);
  if (side > 512) return 1;
  let n = 256;
  while (n > 1 && n * side > 512) n /= 2;
  return n;
}

export const bucketKey = (cw: number, ch: number) => `${cw.toFixed(4)}x${ch.toFixed(4)}`;

export class TileBucket {
  readonly tiles = new Map<number, Tile>();
  constructor(readonly key: string, readonly cw: number, readonly ch: number, readonly n: number) {}
  static id(tx: number, ty: number): number { return ty * 65536 + tx; }
  get(tx: number, ty: number): Tile | undefined { return this.tiles.get(TileBucket.id(tx, ty)); }
}

export class TileStore {
  private readonly buckets = new Map<string, TileBucket>();
  settledKey: string | null = null;
  pixels = 0;

  constructor(private readonly releaseCanvas: (c: CanvasLike) => void) {}

  bucket(cw: number, ch: number, n: number): TileBucket {
    const key = bucketKey(cw, ch);
    let b = this.buckets.get(key);
    if (b && b.n !== n) { this.dropBucket(key); b = undefined; }
    if (!b) { b = new TileBucket(key, cw, ch, n); this.buckets.set(key, b); }
    return b;
  }

  peek(key: string | null): TileBucket | undefined { return key ? this.buckets.get(key) : undefined; }

  add(bucket: TileBucket, tile: Tile): void {
    bucket.tiles.set(TileBucket.id(tile.tx, tile.ty), tile);
    this.pixels += tile.width * tile.height;
  }

  get count(): number { let n = 0; for (const b of this.buckets.values()) n += b.tiles.size; return n; }
  get bytes(): number { return this.pixels * 4; }

  dropBucket(key: string): void {
    const b = this.buckets.get(key);
    if (!b) return;
    for (const t of b.tiles.values()) { this.pixels -= t.width * t.height; this.releaseCanvas(t.canvas); }
    this.buckets.delete(key);
    if (this.settledKey === key) this.settledKey = null;
  }

  /** Keeps `key` as the settled bucket and drops every other one. */
  settle(key: string): void {
    for (const k of [...this.buckets.keys()]) if (k !== key) this.dropBucket(k);
    this.settledKey = key;
  }

  clear(): void { for (const k of [...this.buckets.keys()]) this.dropBucket(k); }

  /** Unites a region (end-exclusive squares) into the dirty rectangle of every cached tile it touches. */
  invalidate(r: DirtyRect): void {
    for (const b of this.buckets.values()) {
      const tx0 = Math.floor(r.col0 / b.n), tx1 = Math.floor((r.col1 - 1) / b.n);
      const ty0 = Math.floor(r.row0 / b.n), ty1 = Math.floor((r.row1 - 1) / b.n);
      const span = (tx1 - tx0 + 1) * (ty1 - ty0 + 1);
      const touch = (t: Tile) => {
        const c0 = Math.max(r.col0, t.tx * b.n), c1 = Math.min(r.col1, (t.tx + 1) * b.n);
        const r0 = Math.max(r.row0, t.ty * b.n), r1 = Math.min(r.row1, (t.ty + 1) * b.n);
        if (c1 <= c0 || r1 <= r0) return;
        t.dirty = t.dirty
          ? { col0: Math.min(t.dirty.col0, c0), row0: Math.min(t.dirty.row0, r0), col1: Math.max(t.dirty.col1, c1), row1: Math.max(t.dirty.row1, r1) }
          : { col0: c0, row0: r0, col1: c1, row1: r1 };
      };
      if (span <= b.tiles.size) {
        for (let ty = ty0; ty <= ty1; ty++) for (let tx = tx0; tx <= tx1; tx++) { const t = b.get(tx, ty); if (t) touch(t); }
      } else for (const t of b.tiles.values()) touch(t);
    }
  }

  /** Evicts least recently used tiles until at most `maxPixels` remain, sparing tiles used in `frame`. */
  evict(maxPixels: number, frame: number): void {
    if (this.pixels <= maxPixels) return;
    const all: [TileBucket, Tile][] = [];
    for (const b of this.buckets.values()) for (const t of b.tiles.values()) if (t.lastUsed < frame) all.push([b, t]);
    all.sort((a, b) => a[1].lastUsed - b[1].lastUsed);
    for (const [b, t] of all) {
      if (this.pixels <= maxPixels) break;
      b.tiles.delete(TileBucket.id(t.tx, t.ty));
      this.pixels -= t.width * t.height;
      this.releaseCanvas(t.canvas);
    }
  }
}
