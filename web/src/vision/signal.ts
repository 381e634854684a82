// One-dimensional signal tools of the gauge work: profiles along segments,
// detrending, normalised autocorrelation, its peaks and their refinement.
import type { GrayImage } from './photo';

export interface Pt {
  x: number;
  y: number;
}

function bilinear(img: GrayImage, x: number, y: number): number {
  const cx = Math.min(img.width - 1, Math.max(0, x)), cy = Math.min(img.height - 1, Math.max(0, y));
  const x0 = Math.floor(cx), y0 = Math.floor(cy);
  const x1 = Math.min(img.width - 1, x0 + 1), y1 = Math.min(img.height - 1, y0 + 1);
  const fx = cx - x0, fy = cy - y0;
  const v = img.v, w = img.width;
  return (v[y0 * w + x0]! * (1 - fx) + v[y0 * w + x1]! * fx) * (1 - fy) + (v[y1 * w + x0]! * (1 - fx) + v[y1 * w + x1]! * fx) * fy;
}

/** Samples one pixel apart from a towards b, each the mean of 2·band + 1 samples across the segment. */
export function profile(img: GrayImage, a: Pt, b: Pt, band: number): Float64Array {
  const length = Math.hypot(b.x - a.x, b.y - a.y);
  const n = Math.max(2, Math.floor(length));
  const dx = length > 0 ? (b.x - a.x) / length : 1, dy = length > 0 ? (b.y - a.y) / length : 0;
  const nx = -dy, ny = dx;
  const p = Math.max(0, Math.round(band));
  const out = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    let sum = 0;
    for (let o = -p; o <= p; o++) sum += bilinear(img, a.x + dx * i + nx * o, a.y + dy * i + ny * o);
    out[i] = sum / (2 * p + 1);
  }
  return out;
}

/** Each value less the mean of those within floor(w / 2) on either side, clipped at the ends. */
export function detrend(v: ArrayLike<number>, w: number): Float64Array {
  const h = Math.floor(w / 2);
  const n = v.length;
  const prefix = new Float64Array(n + 1);
  for (let i = 0; i < n; i++) prefix[i + 1] = prefix[i]! + v[i]!;
  const out = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    const lo = Math.max(0, i - h), hi = Math.min(n - 1, i + h);
    out[i] = v[i]! - (prefix[hi + 1]! - prefix[lo]!) / (hi - lo + 1);
  }
  return out;
}

export function autocorrelation(v: ArrayLike<number>, maxLag: number): Float64Array {
  const n = v.length;
  const lags = Math.max(0, Math.min(n - 1, Math.floor(maxLag)));
  const out = new Float64Array(lags + 1);
  let mean = 0;
  for (let i = 0; i < n; i++) mean += v[i]!;
  mean /= n || 1;
  let variance = 0;
  for (let i = 0; i < n; i++) variance += (v[i]! - mean) ** 2;
  variance /= n || 1;
  if (variance <= 1e-9) return out;
  for (let k = 0; k <= lags; k++) {
    let s = 0;
    for (let i = 0; i + k < n; i++) s += (v[i]! - mean) * (v[i + k]! - mean);
    out[k] = s / (n - k) / variance;
  }
  return out;
}

export function parabolaOffset(ac: ArrayLike<number>, k: number): number {
  if (k <= 0 || k >= ac.length - 1) return 0;
  const l = ac[k - 1]!, c = ac[k]!, r = ac[k + 1]!;
  const curve = l - 2 * c + r;
  if (curve >= 0) return 0;
  return Math.max(-0.5, Math.min(0.5, (0.5 * (l - r)) / curve));
}

export interface Peak {
  lag: number;
  strength: number;
}

/** The first local maximum between lo and hi reaching `share` of the highest, refined by a parabola. */
export function peakBetween(ac: ArrayLike<number>, lo: number, hi: number, share = 0.8): Peak | null {
  const from = Math.max(2, Math.floor(lo)), to = Math.min(ac.length - 2, Math.ceil(hi));
  const maxima: number[] = [];
  for (let k = from; k <= to; k++) if (ac[k]! > ac[k - 1]! && ac[k]! >= ac[k + 1]!) maxima.push(k);
  if (maxima.length === 0) return null;
  const highest = Math.max(...maxima.map((k) => ac[k]!));
  if (highest <= 0.05) return null;
  const k = maxima.find((m) => ac[m]! >= share * highest)!;
  return { lag: k + parabolaOffset(ac, k), strength: Math.max(0, Math.min(1, ac[k]!)) };
}

/** Refines a period from its multiples, up to `multiples` of them. */
export function refineByHarmonics(ac: ArrayLike<number>, period: number, multiples: number, length: number): number {
  let p = period;
  for (let t = 2; t <= multiples; t++) {
    if (t * p + 2 >= 0.6 * length) break;
    const c = Math.round(t * p);
    let best = -1;
    for (let k = Math.max(1, c - 2); k <= Math.min(ac.length - 2, c + 2); k++) if (best < 0 || ac[k]! > ac[best]!) best = k;
    if (best < 0 || ac[best]! < 0.2) break;
    p = (best + parabolaOffset(ac, best)) / t;
  }
  return p;
}

function at(v: ArrayLike<number>, x: number): number {
  const i = Math.floor(x), f = x - i;
  if (i + 1 >= v.length) return v[v.length - 1]!;
  return v[i]! * (1 - f) + v[i + 1]! * f;
}

/** The offset within one period where the ticks lie: darkest (or lightest) on average. */
export function phase(v: ArrayLike<number>, period: number, dark: boolean): number {
  const trials = Math.max(8, Math.round(4 * period));
  let bestOffset = 0, bestMean = dark ? Infinity : -Infinity;
  for (let j = 0; j < trials; j++) {
    const offset = (j * period) / trials;
    let sum = 0, n = 0;
    for (let x = offset; x <= v.length - 1; x += period) {
      sum += at(v, x);
      n++;
    }
    const mean = n ? sum / n : 0;
    if (dark ? mean < bestMean : mean > bestMean) {
      bestMean = mean;
      bestOffset = offset;
    }
  }
  return bestOffset;
}
