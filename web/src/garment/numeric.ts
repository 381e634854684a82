/**
 * The one numeric module of the pattern maker. Every count and curve of every
 * garment goes through these functions so a request drafts to the same bits in
 * any JavaScript engine: only +, −, ×, ÷, floor and sqrt are used (all exactly
 * rounded by IEEE 754), never the engine's own sine, cosine or rounding helpers.
 */
import { roundHalfEven, roundHalfUp } from '../core';

export { roundHalfEven, roundHalfUp };

/** A whole count: half to even. */
export const roundCount = roundHalfEven;

/** Half up, with exact halves lost to floating point (2.4999999999) still going up. */
export const roundHalfUpTolerant = (x: number): number => Math.floor(x + 0.5 + 1e-9);

/** Rounds to n decimals with the same half-to-even rule. */
export function roundTo(x: number, decimals: number): number {
  const scale = 10 ** decimals;
  return roundHalfEven(x * scale) / scale;
}

/** Rounds to n decimals, exact halves up (the families that name this rule). */
export function roundToHalfUp(x: number, decimals: number): number {
  const scale = 10 ** decimals;
  return roundHalfUp(x * scale) / scale;
}

/** 2 × round(x / 2). */
export const evenCount = (x: number): number => 2 * roundHalfEven(x / 2);

/**
 * A total spread over n steps: step i gets round(total·i/n) minus the earlier
 * steps, so the steps add up exactly and differ by at most one.
 */
export function distributeEvenly(total: number, n: number, round: (x: number) => number = roundHalfEven): number[] {
  const out: number[] = [];
  if (!(n >= 1)) return out;
  let sum = 0;
  for (let i = 1; i <= n; i++) {
    const upTo = round((total * i) / n);
    out.push(upTo - sum);
    sum = upTo;
  }
  return out;
}

export const clamp = (v: number, lo: number, hi: number): number => (v < lo ? lo : v > hi ? hi : v);

// ---------------------------------------------------------------------------
// Trigonometry by Taylor series

const HALF_PI = 1.5707963267948966;
export const PI = 3.141592653589793;

/** sin x by 13 terms of its Taylor series (accurate for |x| ≤ π/2 and a little beyond). */
export function taylorSin(x: number): number {
  let term = x;
  let sum = x;
  const x2 = x * x;
  for (let k = 1; k < 13; k++) {
    term = (-term * x2) / ((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

/** cos x by 14 terms of its Taylor series. */
export function taylorCos(x: number): number {
  let term = 1;
  let sum = 1;
  const x2 = x * x;
  for (let k = 1; k < 14; k++) {
    term = (-term * x2) / ((2 * k - 1) * (2 * k));
    sum += term;
  }
  return sum;
}

export const degrees = (d: number): number => (d * PI) / 180;
export const sinDeg = (d: number): number => taylorSin(degrees(d));
export const cosDeg = (d: number): number => taylorCos(degrees(d));

// ---------------------------------------------------------------------------
// Polylines

export type Point = [number, number];

const segment = (a: Point, b: Point): number => {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  return Math.sqrt(dx * dx + dy * dy);
};

/** Sum of the segment lengths. */
export function polylineLength(points: readonly Point[]): number {
  let sum = 0;
  for (let i = 1; i < points.length; i++) sum += segment(points[i - 1]!, points[i]!);
  return sum;
}

/** The point at distance d along the polyline (before the start: the first point; past the end: the last). */
export function pointAtDistance(points: readonly Point[], d: number): Point {
  if (points.length === 0) return [0, 0];
  if (!(d > 0)) return [points[0]![0], points[0]![1]];
  let walked = 0;
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1]!;
    const b = points[i]!;
    const len = segment(a, b);
    if (walked + len >= d && len > 0) {
      const f = (d - walked) / len;
      return [a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f];
    }
    walked += len;
  }
  const last = points[points.length - 1]!;
  return [last[0], last[1]];
}

/** A cubic Bézier sampled at steps + 1 evenly spaced parameters, both ends included. */
export function cubicBezier(p0: Point, p1: Point, p2: Point, p3: Point, steps: number): Point[] {
  const out: Point[] = [];
  for (let i = 0; i <= steps; i++) {
    const t = i / steps;
    const s = 1 - t;
    const a = s * s * s;
    const b = 3 * s * s * t;
    const c = 3 * s * t * t;
    const d = t * t * t;
    out.push([a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]]);
  }
  return out;
}

export const QUARTER_ARC_POINTS = 61;

/** An elliptical quarter, semi-axes a across and b down: (a·sin θ, −b·cos θ) for θ = π/2 · i/60. */
export function quarterArc(a: number, b: number): Point[] {
  const out: Point[] = [];
  for (let i = 0; i < QUARTER_ARC_POINTS; i++) {
    const theta = (HALF_PI * i) / (QUARTER_ARC_POINTS - 1);
    out.push([a * taylorSin(theta), -b * taylorCos(theta)]);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Inverse smoothstep

/** Dekker's split and exact product: a·b = hi + lo without a fused multiply-add. */
function twoProduct(a: number, b: number): [number, number] {
  const p = a * b;
  const SPLIT = 134217729; // 2^27 + 1
  const ca = SPLIT * a;
  const ah = ca - (ca - a);
  const al = a - ah;
  const cb = SPLIT * b;
  const bh = cb - (cb - b);
  const bl = b - bh;
  const err = al * bl - (((p - ah * bh) - al * bh) - ah * bl);
  return [p, err];
}

/** s³ with the rounding error of the first product carried into the second. */
function cubeCompensated(s: number): number {
  const [s2, e2] = twoProduct(s, s);
  const [s3, e3] = twoProduct(s2, s);
  return s3 + (e3 + e2 * s);
}

/** The s in [0, 1] with 3s² − 2s³ = t, by 60 bisection steps. */
export function inverseSmoothstepExact(t: number): number {
  const target = clamp(t, 0, 1);
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 60; i++) {
    const mid = (lo + hi) / 2;
    const v = 3 * (mid * mid) - 2 * cubeCompensated(mid);
    if (v < target) lo = mid;
    else hi = mid;
  }
  return (lo + hi) / 2;
}

export const SMOOTHSTEP_POINTS = 201;

/** The inverse smoothstep tabulated at t = i/200 (a constant, computed when the module loads). */
const SMOOTHSTEP_TABLE: Float64Array = (() => {
  const table = new Float64Array(SMOOTHSTEP_POINTS);
  for (let i = 0; i < SMOOTHSTEP_POINTS; i++) table[i] = inverseSmoothstepExact(i / (SMOOTHSTEP_POINTS - 1));
  return table;
})();

export const inverseSmoothstepTable = (): Float64Array => SMOOTHSTEP_TABLE.slice();

/** The tabulated inverse smoothstep at any t in [0, 1], linear between table points. */
export function inverseSmoothstep(t: number): number {
  const table = SMOOTHSTEP_TABLE;
  const x = clamp(t, 0, 1) * (SMOOTHSTEP_POINTS - 1);
  const i = Math.floor(x);
  if (i >= SMOOTHSTEP_POINTS - 1) return table[SMOOTHSTEP_POINTS - 1]!;
  const f = x - i;
  return table[i]! + (table[i + 1]! - table[i]!) * f;
}

/** 80 steps of bisection on [lo, hi] for the boundary where `tooSmall` turns false. */
export function bisect(lo: number, hi: number, tooSmall: (x: number) => boolean, steps = 80): number {
  let a = lo;
  let b = hi;
  for (let i = 0; i < steps; i++) {
    const mid = (a + b) / 2;
    if (tooSmall(mid)) a = mid;
    else b = mid;
  }
  return (a + b) / 2;
}

// ---------------------------------------------------------------------------
// Logarithm and exponential by series

const LN2 = 0.6931471805599453;

/** ln x for x > 0: halved or doubled into [1, 2), then the atanh series. */
export function seriesLn(x: number): number {
  if (!(x > 0) || !Number.isFinite(x)) return Number.NaN;
  let k = 0;
  let v = x;
  while (v >= 2) {
    v /= 2;
    k++;
  }
  while (v < 1) {
    v *= 2;
    k--;
  }
  const z = (v - 1) / (v + 1);
  const z2 = z * z;
  let term = z;
  let sum = 0;
  for (let n = 1; n < 60; n += 2) {
    sum += term / n;
    term *= z2;
  }
  return 2 * sum + k * LN2;
}

/** e^y: y split into k·ln 2 and a small rest, the rest by its Taylor series. */
export function seriesExp(y: number): number {
  if (!Number.isFinite(y)) return y > 0 ? Infinity : y < 0 ? 0 : Number.NaN;
  const k = Math.floor(y / LN2 + 0.5);
  const r = y - k * LN2;
  let term = 1;
  let sum = 1;
  for (let n = 1; n < 30; n++) {
    term = (term * r) / n;
    sum += term;
  }
  let out = sum;
  for (let i = 0; i < k && out !== Infinity; i++) out *= 2;
  for (let i = 0; i > k && out !== 0; i--) out /= 2;
  return out;
}

/** base^p for base > 0. */
export const seriesPow = (base: number, p: number): number => seriesExp(p * seriesLn(base));
