/**
 * The witnesses of a grid's cell count along one axis: the border lines, the
 * comb of evenly spaced lines, the repeat period, heavy lines and their
 * lattice, and the per-strip and texture scores that refine a count.
 */
import type { BandProfile } from './line-profiles';
import { level95, median, normalisedProfile, strip, windowMax } from './line-profiles';
import type { GreyImage } from './types';

type Values = ArrayLike<number>;

/** Comb result: cells on the axis, score 0 to 1, best score among counts more than 1 away, first and last line. */
export interface CountRecord { n: number; score: number; rival: number; first: number; last: number }

export interface Period { lag: number; strength: number }

export interface HeavyLattice { lines: number[]; index: number[]; S: number }

export interface HeavyCandidate { count: number; error: number; pitch: number }

const IMPROVEMENT = 1e-9;
const SMALLEST_COMB_PITCH = 3.5;
const MAX_COMB_COUNT = 500;

/** The first and last grid line near the expected border positions w and w + size. */
export function borderLines(combined: Values, w: number, size: number): { first: number; last: number } {
  const len = combined.length;
  const a = Math.max(6, 0.015 * size);
  const window = (lo: number, hi: number) => {
    const from = Math.max(1, Math.floor(lo)), to = Math.min(len - 2, Math.ceil(hi));
    let m = -Infinity;
    for (let i = from; i <= to; i++) m = Math.max(m, combined[i]);
    const cands: number[] = [];
    for (let i = from; i <= to; i++) {
      if (combined[i] >= 0.5 * m && combined[i] >= combined[i - 1] && combined[i] >= combined[i + 1]) cands.push(i);
    }
    return { cands, from, to };
  };
  const f = window(w - a, w + a), l = window(w + size - a, w + size + a);
  return { first: f.cands.length ? f.cands[0] : f.from, last: l.cands.length ? l.cands[l.cands.length - 1] : l.to };
}

/**
 * Per-line comb contributions of lines at `at(k)`, k = 0 … n: the peak within
 * ± t against the highest value of the stretches to its neighbours.
 */
function combLines(p: Values, n: number, at: (k: number) => number, t: number, u: number, out: Float64Array): Float64Array {
  for (let k = 0; k <= n; k++) {
    const x = at(k);
    const P = windowMax(p, x - t, x + t).value;
    let G = -Infinity;
    if (k > 0) G = Math.max(G, windowMax(p, at(k - 1) + t + 1, x - t - 1).value);
    if (k < n) G = Math.max(G, windowMax(p, x + t + 1, at(k + 1) - t - 1).value);
    if (G === -Infinity) G = 0;
    out[k] = Math.min(1, Math.max(0, (P - G) / Math.max(P, u)));
  }
  return out;
}

function meanOf(a: Float64Array, n: number): number {
  let s = 0;
  for (let i = 0; i < n; i++) s += a[i];
  return n > 0 ? s / n : 0;
}

/** The comb score of n evenly spaced cells between first and last. */
export function combScoreAt(p: Values, first: number, last: number, n: number): number {
  const c = last - first;
  if (!(n >= 1) || !(c > 0)) return 0;
  const r = c / n;
  const u = Math.max(1, 0.5 * level95(p));
  return meanOf(combLines(p, n, (k) => first + k * r, Math.max(1, 0.12 * r), u, new Float64Array(n + 1)), n + 1);
}

/** The comb at a fixed count, or the best count from 2 up (one cell when nothing scores above 0). */
export function combScore(p: Values, first: number, last: number, fixed?: number): CountRecord {
  if (fixed !== undefined) return { n: fixed, score: combScoreAt(p, first, last, fixed), rival: 0, first, last };
  const c = last - first;
  if (!(c > 0)) return { n: 1, score: 0, rival: 0, first, last };
  const top = Math.max(2, Math.min(MAX_COMB_COUNT, Math.floor(c / SMALLEST_COMB_PITCH)));
  const scores = new Float64Array(top + 1);
  let n = 1, score = 0;
  for (let m = 2; m <= top; m++) {
    scores[m] = combScoreAt(p, first, last, m);
    if (scores[m] > score + IMPROVEMENT) { score = scores[m]; n = m; }
  }
  let rival = 0;
  for (let m = 2; m <= top; m++) if (Math.abs(m - n) > 1) rival = Math.max(rival, scores[m]);
  return { n, score, rival, first, last };
}

/** Normalised autocorrelation of a mean-removed stretch; null when it is flat. */
function autocorrelation(p: Values, first: number, last: number, maxLag: number): Float64Array | null {
  const from = Math.max(0, Math.floor(first)), to = Math.min(p.length - 1, Math.ceil(last));
  const len = to - from + 1;
  if (len < 2) return null;
  const a = new Float64Array(len);
  let mean = 0;
  for (let i = 0; i < len; i++) mean += p[from + i];
  mean /= len;
  let energy = 0;
  for (let i = 0; i < len; i++) { a[i] = p[from + i] - mean; energy += a[i] * a[i]; }
  if (!(energy > 0)) return null;
  const top = Math.min(maxLag, len - 1);
  const c = new Float64Array(Math.max(0, top + 1));
  for (let L = 0; L <= top; L++) {
    let s = 0;
    for (let i = 0; i + L < len; i++) s += a[i] * a[i + L];
    c[L] = s / energy;
  }
  return c;
}

/** The dominant repeat of a profile between first and last, in pixels, or null. */
export function periodOf(p: Values, first: number, last: number, longestLag?: number): Period | null {
  const len = Math.min(p.length - 1, Math.ceil(last)) - Math.max(0, Math.floor(first)) + 1;
  const maxLag = longestLag ?? Math.min(400, Math.floor(len / 3));
  const c = autocorrelation(p, first, last, maxLag + 1);
  if (!c) return null;
  const cands: number[] = [];
  for (let L = 3; L <= maxLag && L + 1 < c.length; L++) {
    if (c[L] > c[L - 1] && c[L] >= c[L + 1] && c[L] > 0.05) cands.push(L);
  }
  if (!cands.length) return null;
  const top = Math.max(...cands.map((L) => c[L]));
  const L = cands.find((l) => c[l] >= 0.5 * top)!;
  let shift = 0;
  const den = c[L - 1] - 2 * c[L] + c[L + 1];
  if (den < 0) shift = Math.max(-0.5, Math.min(0.5, (0.5 * (c[L - 1] - c[L + 1])) / den));
  return { lag: L + shift, strength: c[L] };
}

/** The largest normalised autocorrelation over lags within 3 % of the pitch; 0 when it cannot be measured. */
export function pitchCorrelation(p: Values, first: number, last: number, pitch: number): number {
  const len = Math.min(p.length - 1, Math.ceil(last)) - Math.max(0, Math.floor(first)) + 1;
  if (!(pitch >= 1) || pitch >= len / 2) return 0;
  const hi = Math.ceil(1.03 * pitch);
  const c = autocorrelation(p, first, last, hi);
  if (!c) return 0;
  let best = -Infinity;
  for (let L = Math.max(1, Math.floor(0.97 * pitch)); L <= hi && L < c.length; L++) best = Math.max(best, c[L]);
  return best === -Infinity ? 0 : best;
}

/** Positions where most strips show a strong dark line, between 2 % and 98 % of the span. */
export function heavyLines(dark: BandProfile, first: number, last: number): number[] {
  const c = last - first;
  const lo = Math.max(1, Math.ceil(first + 0.02 * c)), hi = Math.min(dark.len - 2, Math.floor(last - 0.02 * c));
  const maxima: number[] = [];
  for (let k = 0; k < dark.bands; k++) {
    const s = strip(dark, k);
    const local: number[] = [];
    let top = -Infinity;
    for (let i = lo; i <= hi; i++) {
      if (s[i] >= s[i - 1] && s[i] > s[i + 1]) { local.push(i); top = Math.max(top, s[i]); }
    }
    for (const i of local) if (s[i] >= 0.4 * top) maxima.push(i);
  }
  maxima.sort((a, b) => a - b);
  const gap = Math.max(2, 0.008 * c), need = Math.max(2, 0.4 * dark.bands);
  const out: number[] = [];
  let cluster: number[] = [];
  const close = () => { if (cluster.length >= need) out.push(cluster[Math.floor(cluster.length / 2)]); cluster = []; };
  for (const m of maxima) {
    if (cluster.length && m - cluster[cluster.length - 1] > gap) close();
    cluster.push(m);
  }
  close();
  return out;
}

/** The regular lattice that best explains the heavy positions, or null. */
export function heavyLattice(heavy: readonly number[], darkAverage: Values, first: number, last: number): HeavyLattice | null {
  if (heavy.length < 2) return null;
  const c = last - first, lo = first + 0.02 * c, hi = last - 0.02 * c;
  const s = median(heavy.map((p) => darkAverage[p] ?? 0));
  const hitAt = (x: number, tol: number): number | null => {
    let near: number | null = null;
    for (const h of heavy) if (Math.abs(h - x) <= tol && (near === null || Math.abs(h - x) < Math.abs(near - x))) near = h;
    if (near !== null) return near;
    const w = windowMax(darkAverage, x - tol, x + tol);
    if (w.pos < 0 || w.value < 0.3 * s) return null;
    const left = w.pos > 0 ? darkAverage[w.pos - 1] : -Infinity, right = w.pos < darkAverage.length - 1 ? darkAverage[w.pos + 1] : -Infinity;
    return w.value >= left && w.value >= right ? w.pos : null;
  };
  let best: { score: number; hits: number; pitch: number; lines: number[]; index: number[] } | null = null;
  for (let a = 0; a < heavy.length; a++) {
    for (let b = a + 1; b < heavy.length; b++) {
      const p = heavy[a], q = heavy[b];
      if (!(q > p)) continue;
      for (let d = 1; d <= 12; d++) {
        const pitch = (q - p) / d;
        if (pitch < 20) continue;
        const tol = Math.max(2, 0.05 * pitch);
        let hits = 0, misses = 0;
        const lines: number[] = [], ks: number[] = [];
        for (let k = Math.ceil((lo - p) / pitch); p + k * pitch <= hi; k++) {
          const x = p + k * pitch;
          if (x < lo) continue;
          const hit = hitAt(x, tol);
          if (hit === null) misses++; else { hits++; lines.push(hit); ks.push(k); }
        }
        const score = hits - 0.75 * misses;
        if (!best || score > best.score + IMPROVEMENT || (Math.abs(score - best.score) <= IMPROVEMENT && pitch > best.pitch)) {
          best = { score, hits, pitch, lines, index: ks };
        }
      }
    }
  }
  if (!best || best.hits < 2 || best.score < 2) return null;
  const index = best.index.map((k) => k - best!.index[0]);
  return { lines: best.lines, index, S: slope(index, best.lines) };
}

function slope(xs: readonly number[], ys: readonly number[]): number {
  const n = xs.length;
  const mx = xs.reduce((a, b) => a + b, 0) / n, my = ys.reduce((a, b) => a + b, 0) / n;
  let sxy = 0, sxx = 0;
  for (let i = 0; i < n; i++) { sxy += (xs[i] - mx) * (ys[i] - my); sxx += (xs[i] - mx) ** 2; }
  return sxx > 0 ? sxy / sxx : 0;
}

/** The cell count implied by f cells between heavy lines, or null when the ends do not fit. */
export function heavyCandidate(lat: HeavyLattice, first: number, last: number, f: number): HeavyCandidate | null {
  const { lines: L, index: I } = lat;
  const m = L.length - 1;
  if (m < 1) return null;
  const pitch0 = (L[1] - L[0]) / ((I[1] - I[0]) * f), pitch1 = (L[m] - L[m - 1]) / ((I[m] - I[m - 1]) * f);
  const before = (L[0] - first) / pitch0, after = (last - L[m]) / pitch1;
  const fits = (v: number) => v >= 0.6 && v <= f + 0.4;
  if (!fits(before) || !fits(after)) return null;
  const count = Math.round(before) + I[m] * f + Math.round(after);
  const error = Math.max(Math.abs(before - Math.round(before)), Math.abs(after - Math.round(after)));
  const pitch = lat.S / f;
  return count >= 2 && pitch >= 4 && error < 0.35 ? { count, error, pitch } : null;
}

/** The comb computed per strip, each line counting with its best strip. */
export function bandCombScore(both: BandProfile, first: number, last: number, n: number): number {
  const c = last - first;
  if (!(n >= 1) || !(c > 0)) return 0;
  const r = c / n, t = Math.max(1, 0.12 * r);
  const best = new Float64Array(n + 1), lines = new Float64Array(n + 1);
  for (let k = 0; k < both.bands; k++) {
    const s = strip(both, k);
    combLines(s, n, (i) => first + i * r, t, Math.max(1, 0.5 * level95(s)), lines);
    for (let i = 0; i <= n; i++) best[i] = Math.max(best[i], lines[i]);
  }
  return meanOf(best, n + 1);
}

/** Bowed lattice: line k at first + d0 + t·(span + dL) + e·4t(1 − t), t = k / count. */
export interface Bow { d0: number; dL: number; e: number }

export function bowedLine(first: number, span: number, count: number, bow: Bow, k: number): number {
  const t = k / count;
  return first + bow.d0 + t * (span + bow.dL) + bow.e * 4 * t * (1 - t);
}

/** A profile read with a ±1-pixel max; 0 within one pixel of the ends. */
export function readNear(u: Values, x: number): number {
  const i = Math.round(x);
  if (!(i >= 1 && i <= u.length - 2)) return 0;
  return Math.max(u[i - 1], u[i], u[i + 1]);
}

/**
 * The bow whose lines collect the most of the profile, by a coarse then a fine
 * grid search; the straight lattice stands unless a trial is strictly better.
 */
export function fitBow(
  score: (bow: Bow) => number,
  R: number, coarse: { d: number; e: number }, fine: { d: number; e: number },
): Bow {
  let best: Bow = { d0: 0, dL: 0, e: 0 }, bestScore = score(best);
  const search = (centre: Bow, reach: number, stepD: number, stepE: number, eReach: number) => {
    const around = { ...centre };
    const values = (c: number, r: number, step: number) => {
      const out: number[] = [];
      const n = Math.round(r / step);
      for (let i = -n; i <= n; i++) out.push(c + i * step);
      return out;
    };
    for (const d0 of values(around.d0, reach, stepD)) {
      for (const dL of values(around.dL, reach, stepD)) {
        for (const e of values(around.e, eReach, stepE)) {
          const bow = { d0, dL, e };
          const s = score(bow);
          if (s > bestScore) { bestScore = s; best = bow; }
        }
      }
    }
  };
  if (!(R > 0)) return best;
  search({ d0: 0, dL: 0, e: 0 }, R, R * coarse.d, R * coarse.e, R);
  search({ ...best }, R / 4, R * fine.d, R * fine.e, R / 4);
  return best;
}

/** The mean over strips of the comb at the strip's own fitted bowed lattice. */
export function bowedCombScore(both: BandProfile, first: number, last: number, n: number): number {
  const span = last - first;
  if (!(n >= 1) || !(span > 0)) return 0;
  const pitch = span / n, R = Math.min(0.35 * pitch, 0.02 * span + 2), t = Math.max(1, 0.12 * pitch);
  const lines = new Float64Array(n + 1);
  let total = 0;
  for (let k = 0; k < both.bands; k++) {
    const s = strip(both, k);
    const u = normalisedProfile(s);
    const bow = fitBow((b) => {
      let sum = 0;
      for (let i = 0; i <= n; i++) sum += readNear(u, bowedLine(first, span, n, b, i));
      return sum;
    }, R, { d: 1 / 3, e: 1 / 3 }, { d: 1 / 12, e: 1 / 12 });
    combLines(s, n, (i) => bowedLine(first, span, n, bow, i), t, Math.max(1, 0.5 * level95(s)), lines);
    total += meanOf(lines, n + 1);
  }
  return total / Math.max(1, both.bands);
}

/** Lattice of one axis: first line and span in frame pixels, and its cell count. */
export interface AxisLattice { first: number; span: number; n: number }

/** Mean standard deviation of the frame inside the central 60 % of sampled cells. */
export function cellSpread(frame: GreyImage, x: AxisLattice, y: AxisLattice): number {
  const step = Math.max(1, Math.round(Math.sqrt((x.n * y.n) / 1500)));
  const px = x.span / x.n, py = y.span / y.n;
  let total = 0, cells = 0;
  for (let r = 0; r < y.n; r += step) {
    const y0 = Math.round(y.first + r * py + 0.2 * py), y1 = Math.round(y.first + r * py + 0.8 * py);
    const sy = Math.max(1, Math.floor((y1 - y0) / 12));
    for (let c = 0; c < x.n; c += step) {
      const x0 = Math.round(x.first + c * px + 0.2 * px), x1 = Math.round(x.first + c * px + 0.8 * px);
      const sx = Math.max(1, Math.floor((x1 - x0) / 12));
      let n = 0, s = 0, s2 = 0;
      for (let yy = y0; yy < y1; yy += sy) {
        if (yy < 0 || yy >= frame.height) continue;
        for (let xx = x0; xx < x1; xx += sx) {
          if (xx < 0 || xx >= frame.width) continue;
          const v = frame.v[yy * frame.width + xx];
          n++; s += v; s2 += v * v;
        }
      }
      if (n < 2) continue;
      const mean = s / n;
      total += Math.sqrt(Math.max(0, s2 / n - mean * mean));
      cells++;
    }
  }
  return cells ? total / cells : 0;
}

/** How clearly the combined profile shows the lines that k times the count would add. */
export function subLineEvidence(combined: Values, a: AxisLattice, k: number): number {
  const m = k * a.n, pitch = a.span / m, t = Math.max(1, 0.12 * pitch);
  let sum = 0, count = 0;
  for (let i = 1; i < m; i++) {
    if (i % k === 0) continue;
    const x = a.first + i * pitch;
    const P = windowMax(combined, x - t, x + t).value;
    const G = Math.max(
      windowMax(combined, a.first + (i - 1) * pitch + t + 1, x - t - 1).value,
      windowMax(combined, x + t + 1, a.first + (i + 1) * pitch - t - 1).value,
    );
    sum += Math.max(0, (P - G) / (P + G + 0.05));
    count++;
  }
  return count ? sum / count : 0;
}

/** min(1.5, average / 95 % level) + min(1.5, edge / 95 % level). */
export function combinedProfile(average: Values, edge: Values): Float64Array {
  const a = normalisedProfile(average), e = normalisedProfile(edge);
  for (let i = 0; i < a.length; i++) a[i] += e[i];
  return a;
}
