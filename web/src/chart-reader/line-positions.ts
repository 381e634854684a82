/**
 * Where each grid line runs in each strip: anchored on heavy lines when there
 * are some, otherwise a bowed lattice fitted per strip, snapped to nearby
 * peaks and mended where a line strays from its neighbours.
 */
import type { BandProfile } from './line-profiles';
import { median, normalisedProfile, parabolaShift, strip, windowMax } from './line-profiles';
import { type Bow, bowedLine, fitBow, readNear } from './grid-counts';

/** Line positions of one axis: bands × (count + 1), strip by strip. */
export interface StripLines { bands: number; count: number; pos: Float64Array }

interface Lattice { first: number; span: number; count: number }

const at = (l: StripLines, s: number, k: number) => s * (l.count + 1) + k;

/** Lines with anchors at the given inner indices: each anchor found per strip, lines between placed evenly and nudged to nearby peaks. */
export function anchoredBandLines(both: BandProfile, dark: BandProfile, lat: Lattice, anchors: readonly number[]): StripLines {
  const { first, span, count } = lat;
  const pitch = span / count;
  const A = [...new Set([0, ...anchors, count])].sort((a, b) => a - b);
  const bands = dark.bands;
  const found = A.map(() => new Float64Array(bands).fill(NaN));
  for (let s = 0; s < bands; s++) {
    const d = strip(dark, s);
    let top = -Infinity;
    for (let i = Math.max(0, Math.floor(first - 2)); i <= Math.min(d.length - 1, Math.ceil(first + span + 2)); i++) top = Math.max(top, d[i]);
    A.forEach((a, ai) => {
      const e = first + a * pitch;
      const w = windowMax(d, e - 0.35 * pitch, e + 0.35 * pitch);
      if (w.pos >= 0 && w.value >= 0.3 * top && w.value > 0) found[ai][s] = w.pos + parabolaShift(d, w.pos);
    });
  }
  const out: StripLines = { bands, count, pos: new Float64Array(bands * (count + 1)) };
  A.forEach((a, ai) => {
    const accepted = Array.from(found[ai]).filter(Number.isFinite);
    for (let s = 0; s < bands; s++) {
      const near: number[] = [];
      for (let t = Math.max(0, s - 2); t <= Math.min(bands - 1, s + 2); t++) if (t !== s && Number.isFinite(found[ai][t])) near.push(found[ai][t]);
      const ref = near.length ? median(near) : accepted.length ? median(accepted) : first + a * pitch;
      const v = found[ai][s];
      out.pos[at(out, s, a)] = Number.isFinite(v) && Math.abs(v - ref) <= 0.25 * pitch ? v : ref;
    }
  });
  for (let s = 0; s < bands; s++) {
    const b = strip(both, s);
    const floor = 3 * median(b) + 2;
    for (let i = 0; i + 1 < A.length; i++) {
      const a0 = A[i], a1 = A[i + 1], p0 = out.pos[at(out, s, a0)], p1 = out.pos[at(out, s, a1)];
      for (let k = a0 + 1; k < a1; k++) {
        const x = p0 + ((p1 - p0) * (k - a0)) / (a1 - a0);
        const w = windowMax(b, x - 0.12 * pitch, x + 0.12 * pitch);
        out.pos[at(out, s, k)] = w.pos >= 0 && w.value >= floor ? w.pos : x;
      }
    }
  }
  return out;
}

/** Lines from a bowed lattice per strip; unclear strips borrow from clear ones; then snapping and repair. */
export function bandLines(both: BandProfile, gradient: readonly Float64Array[], lat: Lattice): StripLines {
  const { first, span, count } = lat;
  const pitch = span / count, R = 0.35 * pitch;
  const bands = both.bands;
  const fit = (u: ArrayLike<number>) => fitBow((bow) => {
    let sum = 0;
    for (let k = 0; k <= count; k++) sum += readNear(u, bowedLine(first, span, count, bow, k));
    return sum;
  }, R, { d: 1 / 4, e: 1 / 2 }, { d: 1 / 16, e: 1 / 8 });
  const bows: Bow[] = [], clear: boolean[] = [], medians: number[] = [];
  for (let s = 0; s < bands; s++) {
    const raw = strip(both, s);
    const bow = fit(normalisedProfile(raw));
    const med = median(raw);
    let peaks = 0;
    for (let k = 0; k <= count; k++) {
      const i = Math.round(bowedLine(first, span, count, bow, k));
      let m = -Infinity;
      for (let j = Math.max(0, i - 1); j <= Math.min(raw.length - 1, i + 1); j++) m = Math.max(m, raw[j]);
      if (m >= 3 * med + 1) peaks++;
    }
    bows.push(bow); clear.push(peaks >= 0.6 * (count + 1)); medians.push(med);
  }
  if (!clear.some(Boolean)) {
    for (let s = 0; s < bands; s++) {
      const u = normalisedProfile(strip(both, s)), g = normalisedProfile(gradient[s] ?? new Float64Array(u.length));
      for (let i = 0; i < u.length; i++) u[i] += 0.5 * g[i];
      bows[s] = fit(u);
    }
  } else {
    for (let s = 0; s < bands; s++) {
      if (clear[s]) continue;
      let l = s - 1, r = s + 1;
      while (l >= 0 && !clear[l]) l--;
      while (r < bands && !clear[r]) r++;
      if (l >= 0 && r < bands) {
        const f = (s - l) / (r - l), a = bows[l], b = bows[r];
        bows[s] = { d0: a.d0 + (b.d0 - a.d0) * f, dL: a.dL + (b.dL - a.dL) * f, e: a.e + (b.e - a.e) * f };
      } else bows[s] = { ...bows[l >= 0 ? l : r] };
    }
  }
  const out: StripLines = { bands, count, pos: new Float64Array(bands * (count + 1)) };
  for (let s = 0; s < bands; s++) {
    const raw = strip(both, s);
    const peaks = [];
    for (let k = 0; k <= count; k++) {
      const x = bowedLine(first, span, count, bows[s], k);
      out.pos[at(out, s, k)] = x;
      peaks.push(windowMax(raw, x - 0.15 * pitch, x + 0.15 * pitch));
    }
    const floor = Math.max(3 * medians[s] + 1, 0.3 * median(peaks.map((p) => p.value)));
    peaks.forEach((p, k) => {
      if (p.pos >= 0 && p.value >= floor) out.pos[at(out, s, k)] = p.pos + parabolaShift(raw, p.pos);
    });
  }
  mendStrays(out, lat);
  return out;
}

/** A line whose offset from the even spacing strays more than 0.15 cells from its neighbourhood's median takes that median. */
function mendStrays(l: StripLines, lat: Lattice): void {
  const pitch = lat.span / lat.count;
  const even = (k: number) => lat.first + (k * lat.span) / lat.count;
  const dev = new Float64Array(l.pos.length);
  for (let s = 0; s < l.bands; s++) for (let k = 0; k <= l.count; k++) dev[at(l, s, k)] = l.pos[at(l, s, k)] - even(k);
  const near: number[] = [];
  for (let s = 0; s < l.bands; s++) {
    for (let k = 0; k <= l.count; k++) {
      near.length = 0;
      for (let t = Math.max(0, s - 1); t <= Math.min(l.bands - 1, s + 1); t++) {
        for (let j = Math.max(0, k - 2); j <= Math.min(l.count, k + 2); j++) near.push(dev[at(l, t, j)]);
      }
      const m = median(near);
      if (Math.abs(dev[at(l, s, k)] - m) > 0.15 * pitch) l.pos[at(l, s, k)] = even(k) + m;
    }
  }
}

/** Position of line k at a cross position: held before the first strip centre and after the last, linear between. */
export function linePositionAt(l: StripLines, edges: Int32Array, k: number, cross: number): number {
  const centre = (s: number) => (edges[s] + edges[s + 1]) / 2;
  const last = l.bands - 1;
  if (!(cross > centre(0))) return l.pos[at(l, 0, k)];
  if (cross >= centre(last)) return l.pos[at(l, last, k)];
  let s = 0;
  while (s + 1 < last && centre(s + 1) <= cross) s++;
  const c0 = centre(s), c1 = centre(s + 1);
  const f = (cross - c0) / (c1 - c0);
  return l.pos[at(l, s, k)] * (1 - f) + l.pos[at(l, s + 1, k)] * f;
}
