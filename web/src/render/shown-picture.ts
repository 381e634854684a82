/**
 * A block of squares pictured at the size the view shows it: one pixel of the
 * picture for each device pixel it covers, cut to what is seen. Drawing it is
 * a plain copy, so a block of millions of squares shown small costs what the
 * view holds, not what the block holds, and the same picture serves again
 * when the block only moves by whole device pixels.
 */
import { littleEndian } from './color-table';

/** Where a block is stretched to and which of its device pixels are pictured (end-exclusive, device px). */
export interface ShownArea {
  /** The block's whole stretch: its squares spread evenly over x0…x1 × y0…y1. */
  x0: number; y0: number; x1: number; y1: number;
  /** The device pixels pictured, inside the stretch. */
  px0: number; py0: number; px1: number; py1: number;
}

/** Where squares under a device pixel are shown: the square under each pixel's centre, or (`smooth`) their mean. */
export interface ShownSquares {
  cols: number;
  rows: number;
  /** The packed pixel of square k (row-major); 0 is clear. */
  pixelOf(k: number): number;
  smooth: boolean;
}

/** For each device pixel along one axis, the first square it shows and (smooth) the end of its squares. */
function spans(p0: number, p1: number, s0: number, s1: number, n: number, smooth: boolean): { from: Int32Array; to: Int32Array } {
  const w = p1 - p0, from = new Int32Array(w), to = new Int32Array(w);
  const per = n / (s1 - s0);
  for (let i = 0; i < w; i++) {
    const p = p0 + i;
    // The square under the pixel's centre: what a nearest-neighbour stretch of a pixel-a-square picture shows.
    const near = Math.min(n - 1, Math.max(0, Math.floor((p + 0.5 - s0) * per)));
    if (!smooth) { from[i] = near; to[i] = near + 1; continue; }
    // The squares whose centres fall in the pixel; at least the one under its centre.
    const a = Math.max(0, Math.ceil((p - s0) * per - 0.5)), b = Math.min(n, Math.ceil((p + 1 - s0) * per - 0.5));
    if (b > a) { from[i] = a; to[i] = b; } else { from[i] = near; to[i] = near + 1; }
  }
  return { from, to };
}

/**
 * Fills `out` (row-major, px1 − px0 pixels a row) with the block as it
 * shows over the area's pixels. Squares of a pixel or more are sampled at
 * each pixel's centre, exactly as a nearest-neighbour stretch of a picture of
 * a pixel a square lands; smaller squares are averaged (with their alpha, so
 * clear squares thin a pixel out rather than darken it).
 */
export function fillShown(out: Uint32Array, area: ShownArea, sq: ShownSquares): void {
  const w = area.px1 - area.px0, h = area.py1 - area.py0;
  if (w <= 0 || h <= 0) return;
  const xs = spans(area.px0, area.px1, area.x0, area.x1, sq.cols, sq.smooth);
  const ys = spans(area.py0, area.py1, area.y0, area.y1, sq.rows, sq.smooth);
  const { cols, pixelOf } = sq;
  if (!sq.smooth) {
    const fromX = xs.from;
    for (let y = 0; y < h; y++) {
      const base = ys.from[y]! * cols, at = y * w;
      for (let x = 0; x < w; x++) out[at + x] = pixelOf(base + fromX[x]!);
    }
    return;
  }
  // Premultiplied sums per pixel of one picture row; the alpha lane depends on the platform's byte order.
  const sum = new Float64Array(w * 4), count = new Uint32Array(w);
  const alphaShift = littleEndian ? 24 : 0, shifts = littleEndian ? [0, 8, 16] : [24, 16, 8];
  const [s0, s1, s2] = shifts as [number, number, number];
  for (let y = 0; y < h; y++) {
    sum.fill(0);
    count.fill(0);
    for (let r = ys.from[y]!; r < ys.to[y]!; r++) {
      const base = r * cols;
      for (let x = 0; x < w; x++) {
        const end = xs.to[x]!;
        let c0 = 0, c1 = 0, c2 = 0, ca = 0;
        for (let c = xs.from[x]!; c < end; c++) {
          const p = pixelOf(base + c), a = (p >>> alphaShift) & 255;
          if (a !== 0) {
            c0 += ((p >>> s0) & 255) * a; c1 += ((p >>> s1) & 255) * a; c2 += ((p >>> s2) & 255) * a; ca += a;
          }
        }
        const k = 4 * x;
        sum[k] += c0; sum[k + 1] += c1; sum[k + 2] += c2; sum[k + 3] += ca;
        count[x] += end - xs.from[x]!;
      }
    }
    const at = y * w;
    for (let x = 0; x < w; x++) {
      const k = 4 * x, ca = sum[k + 3]!;
      if (ca === 0) { out[at + x] = 0; continue; }
      const a = Math.round(ca / count[x]!);
      const v0 = Math.round(sum[k]! / ca), v1 = Math.round(sum[k + 1]! / ca), v2 = Math.round(sum[k + 2]! / ca);
      out[at + x] = ((v0 << s0) | (v1 << s1) | (v2 << s2) | (a << alphaShift)) >>> 0;
    }
  }
}
