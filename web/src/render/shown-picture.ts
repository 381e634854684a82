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

/** For each device pixel along one axis, the square under its centre. */
function nearest(p0: number, p1: number, s0: number, s1: number, n: number): Int32Array {
  const w = p1 - p0, at = new Int32Array(w), per = n / (s1 - s0);
  for (let i = 0; i < w; i++) at[i] = Math.min(n - 1, Math.max(0, Math.floor((p0 + i + 0.5 - s0) * per)));
  return at;
}

/**
 * For each device pixel along one axis, the two squares either side of its
 * centre and the weight of the second, as a smoothed stretch of a picture of
 * a pixel a square reads them (squares beyond the block repeat its edge).
 */
function between(p0: number, p1: number, s0: number, s1: number, n: number): { a: Int32Array; b: Int32Array; t: Float64Array } {
  const w = p1 - p0, a = new Int32Array(w), b = new Int32Array(w), t = new Float64Array(w), per = n / (s1 - s0);
  for (let i = 0; i < w; i++) {
    const u = (p0 + i + 0.5 - s0) * per - 0.5, f = Math.floor(u);
    a[i] = Math.min(n - 1, Math.max(0, f));
    b[i] = Math.min(n - 1, Math.max(0, f + 1));
    t[i] = u - f;
  }
  return { a, b, t };
}

/**
 * Fills `out` (row-major, px1 − px0 pixels a row) with the block as it
 * shows over the area's pixels. Squares of a pixel or more are sampled at
 * each pixel's centre, exactly as a nearest-neighbour stretch of a picture of
 * a pixel a square lands; smaller squares are blended from the four around
 * the pixel's centre, as a smoothed stretch of that picture shows them (with
 * their alpha, so clear squares thin a pixel out rather than darken it).
 * Either way the work is four reads a pixel at most, whatever the block's size.
 */
export function fillShown(out: Uint32Array, area: ShownArea, sq: ShownSquares): void {
  fillShownRows(out, area, sq, 0, area.py1 - area.py0);
}

/** `fillShown` for the picture's rows y0…y1 alone (end-exclusive), so a large picture can be made a part at a time. */
export function fillShownRows(out: Uint32Array, area: ShownArea, sq: ShownSquares, y0: number, y1: number): void {
  const w = area.px1 - area.px0, h = Math.min(y1, area.py1 - area.py0);
  if (w <= 0 || h <= y0) return;
  const { cols, pixelOf } = sq;
  if (!sq.smooth) {
    const xs = nearest(area.px0, area.px1, area.x0, area.x1, sq.cols), ys = nearest(area.py0, area.py1, area.y0, area.y1, sq.rows);
    for (let y = y0; y < h; y++) {
      const base = ys[y]! * cols, at = y * w;
      for (let x = 0; x < w; x++) out[at + x] = pixelOf(base + xs[x]!);
    }
    return;
  }
  const xs = between(area.px0, area.px1, area.x0, area.x1, sq.cols), ys = between(area.py0, area.py1, area.y0, area.y1, sq.rows);
  // The alpha lane depends on the platform's byte order.
  const alphaShift = littleEndian ? 24 : 0, s0 = littleEndian ? 0 : 24, s1 = littleEndian ? 8 : 16, s2 = littleEndian ? 16 : 8;
  for (let y = y0; y < h; y++) {
    const top = ys.a[y]! * cols, bottom = ys.b[y]! * cols, ty = ys.t[y]!, at = y * w;
    for (let x = 0; x < w; x++) {
      const ca = xs.a[x]!, cb = xs.b[x]!, tx = xs.t[x]!;
      const p00 = pixelOf(top + ca), p01 = pixelOf(top + cb), p10 = pixelOf(bottom + ca), p11 = pixelOf(bottom + cb);
      if (p00 === p01 && p00 === p10 && p00 === p11) { out[at + x] = p00; continue; }
      // Premultiplied, weighted by how near the centre each square lies.
      const w00 = (1 - tx) * (1 - ty), w01 = tx * (1 - ty), w10 = (1 - tx) * ty, w11 = tx * ty;
      const a00 = ((p00 >>> alphaShift) & 255) * w00, a01 = ((p01 >>> alphaShift) & 255) * w01;
      const a10 = ((p10 >>> alphaShift) & 255) * w10, a11 = ((p11 >>> alphaShift) & 255) * w11;
      const ca2 = a00 + a01 + a10 + a11;
      if (ca2 === 0) { out[at + x] = 0; continue; }
      // Each lane written out: a function made per pixel here cost more than the blend itself.
      const v0 = Math.round((((p00 >>> s0) & 255) * a00 + ((p01 >>> s0) & 255) * a01 + ((p10 >>> s0) & 255) * a10 + ((p11 >>> s0) & 255) * a11) / ca2);
      const v1 = Math.round((((p00 >>> s1) & 255) * a00 + ((p01 >>> s1) & 255) * a01 + ((p10 >>> s1) & 255) * a10 + ((p11 >>> s1) & 255) * a11) / ca2);
      const v2 = Math.round((((p00 >>> s2) & 255) * a00 + ((p01 >>> s2) & 255) * a01 + ((p10 >>> s2) & 255) * a10 + ((p11 >>> s2) & 255) * a11) / ca2);
      const a = Math.round(ca2);
      out[at + x] = ((v0 << s0) | (v1 << s1) | (v2 << s2) | (a << alphaShift)) >>> 0;
    }
  }
}
