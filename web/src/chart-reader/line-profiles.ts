/**
 * Profiles across the grid lines of a grid frame: per-strip line responses
 * (30 % quantiles along the lines), edge and gradient profiles, and the small
 * profile operations the line finder reads them with.
 */
import type { GreyImage } from './types';

/** "x" is about vertical lines (positions along the width), "y" about horizontal lines. */
export type Axis = 'x' | 'y';

export interface BandProfile {
  /** bands × len values, strip by strip. */
  prof: Float32Array;
  len: number;
  bands: number;
  /** Strip k spans edges[k] … edges[k + 1] − 1 along the lines. */
  edges: Int32Array;
}

export const strip = (b: BandProfile, k: number): Float32Array => b.prof.subarray(k * b.len, (k + 1) * b.len);

const QUANTILE = 0.3;

/** The k-th smallest of a[0 … n − 1] (reorders a). */
function select(a: Float32Array, n: number, k: number): number {
  let lo = 0, hi = n - 1;
  while (lo < hi) {
    const pivot = a[(lo + hi) >> 1];
    let i = lo, j = hi;
    while (i <= j) {
      while (a[i] < pivot) i++;
      while (a[j] > pivot) j--;
      if (i <= j) { const t = a[i]; a[i] = a[j]; a[j] = t; i++; j--; }
    }
    if (k <= j) hi = j; else if (k >= i) lo = i; else return a[k];
  }
  return a[k];
}

function stripEdges(from: number, extent: number, bands: number): Int32Array {
  const e = new Int32Array(bands + 1);
  for (let k = 0; k <= bands; k++) e[k] = from + Math.round((k * extent) / bands);
  return e;
}

/**
 * Both-polarity and dark-only band profiles of one axis, the strips cutting
 * the grid's own extent along the lines (from `from`, `extent` pixels long;
 * the frame's margins would otherwise fill the outer strips with paper). A
 * pixel's response at offset d compares it with the two pixels d away across
 * the lines.
 */
export function bandProfiles(
  frame: GreyImage, axis: Axis, offsets: readonly number[], bands: number, from: number, extent: number,
): { both: BandProfile; dark: BandProfile } {
  const W = frame.width, H = frame.height, v = frame.v;
  const len = axis === 'x' ? W : H, along = axis === 'x' ? H : W;
  const start = Math.max(0, Math.min(along, Math.round(from)));
  const edges = stripEdges(start, Math.max(0, Math.min(along - start, Math.round(extent))), bands);
  const both: BandProfile = { prof: new Float32Array(bands * len), len, bands, edges };
  const dark: BandProfile = { prof: new Float32Array(bands * len), len, bands, edges: edges.slice() };
  const pixel = axis === 'x' ? (pos: number, along: number) => along * W + pos : (pos: number, along: number) => pos * W + along;
  const step = axis === 'x' ? 1 : W;
  let bufBoth = new Float32Array(0), bufDark = new Float32Array(0);
  for (let k = 0; k < bands; k++) {
    const a0 = edges[k], count = edges[k + 1] - a0;
    if (count <= 0) continue;
    if (bufBoth.length < count) { bufBoth = new Float32Array(count); bufDark = new Float32Array(count); }
    const rank = Math.floor(QUANTILE * (count - 1));
    for (let pos = 0; pos < len; pos++) {
      for (let t = 0; t < count; t++) {
        const i = pixel(pos, a0 + t), c = v[i];
        let bestBoth = -Infinity, bestDark = -Infinity;
        for (const d of offsets) {
          const a = v[i - step * Math.min(d, pos)], b = v[i + step * Math.min(d, len - 1 - pos)];
          const dk = Math.min(a - c, b - c), lt = Math.min(c - a, c - b);
          if (dk > bestDark) bestDark = dk;
          const bo = dk > lt ? dk : lt;
          if (bo > bestBoth) bestBoth = bo;
        }
        bufBoth[t] = bestBoth; bufDark[t] = bestDark;
      }
      both.prof[k * len + pos] = select(bufBoth, count, rank);
      dark.prof[k * len + pos] = select(bufDark, count, rank);
    }
  }
  return { both, dark };
}

/** The mean over strips. */
export function bandAverage(b: BandProfile): Float64Array {
  const out = new Float64Array(b.len);
  for (let k = 0; k < b.bands; k++) for (let i = 0; i < b.len; i++) out[i] += b.prof[k * b.len + i];
  for (let i = 0; i < b.len; i++) out[i] /= Math.max(1, b.bands);
  return out;
}

/** Mean |v(+1) − v(−1)| across the lines over the rows (or columns) from..to − 1; 0 at both ends. */
function centralDifferences(frame: GreyImage, axis: Axis, from: number, to: number): Float64Array {
  const W = frame.width, H = frame.height, v = frame.v;
  const len = axis === 'x' ? W : H;
  const out = new Float64Array(len);
  if (to <= from) return out;
  for (let pos = 1; pos < len - 1; pos++) {
    let s = 0;
    for (let a = from; a < to; a++) {
      s += axis === 'x' ? Math.abs(v[a * W + pos + 1] - v[a * W + pos - 1]) : Math.abs(v[(pos + 1) * W + a] - v[(pos - 1) * W + a]);
    }
    out[pos] = s / (to - from);
  }
  return out;
}

export function edgeProfile(frame: GreyImage, axis: Axis): Float64Array {
  return centralDifferences(frame, axis, 0, axis === 'x' ? frame.height : frame.width);
}

/** Per strip, the mean absolute central difference across the lines. */
export function gradientBandProfile(frame: GreyImage, axis: Axis, edges: Int32Array): Float64Array[] {
  const out: Float64Array[] = [];
  for (let k = 0; k + 1 < edges.length; k++) out.push(centralDifferences(frame, axis, edges[k], edges[k + 1]));
  return out;
}

type Values = ArrayLike<number>;

/** The value at rank floor(0.95 × length) after sorting, at least 0.001. */
export function level95(p: Values): number {
  if (p.length === 0) return 0.001;
  const sorted = Float64Array.from(p).sort();
  return Math.max(0.001, sorted[Math.min(sorted.length - 1, Math.floor(0.95 * sorted.length))]);
}

/** The element at index floor(length / 2) after sorting (0 for an empty list). */
export function median(list: Values): number {
  if (list.length === 0) return 0;
  const sorted = Float64Array.from(list).sort();
  return sorted[Math.floor(sorted.length / 2)];
}

export interface Peak { value: number; pos: number }

/** The largest value over floor(a) … ceil(b) clamped to the profile, first of equals; value 0 and pos −1 when empty. */
export function windowMax(p: Values, a: number, b: number): Peak {
  const lo = Math.max(0, Math.floor(a)), hi = Math.min(p.length - 1, Math.ceil(b));
  let value = 0, pos = -1;
  for (let i = lo; i <= hi; i++) if (pos < 0 || p[i] > value) { value = p[i]; pos = i; }
  return { value, pos };
}

/** The sub-pixel offset (within ±0.5) of a peak at i by a parabola through its neighbours; 0 at the ends or when flat. */
export function parabolaShift(p: Values, i: number): number {
  if (i < 1 || i > p.length - 2) return 0;
  const a = p[i - 1], b = p[i], c = p[i + 1];
  const den = a - 2 * b + c;
  if (!(den < 0)) return 0;
  return Math.max(-0.5, Math.min(0.5, (0.5 * (a - c)) / den));
}

/** min(1.5, value / the 95 % level) for every position. */
export function normalisedProfile(p: Values): Float64Array {
  const level = level95(p);
  const out = new Float64Array(p.length);
  for (let i = 0; i < p.length; i++) out[i] = Math.min(1.5, p[i] / level);
  return out;
}
