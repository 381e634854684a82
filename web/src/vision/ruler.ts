// Finding a ruler in a swatch photo: lines of tick marks scanned at angles
// near level and upright, the tick period refined, the major ticks telling
// centimetres from inches, and two points a whole number of units apart.
import { luminanceImage, median, type GrayImage, type RgbaPhoto } from './photo';
import type { GaugeSettings } from './settings';
import { autocorrelation, detrend, peakBetween, phase, profile, refineByHarmonics, type Pt } from './signal';

export interface RulerAnswer {
  a: Pt;
  b: Pt;
  distance: number;
  unit: 'cm' | 'in';
  pxPerMm: number;
  confidence: number;
  angle: number;
}

interface Cell {
  line: number;
  window: number;
  period: number;
  strength: number;
}

interface Scan {
  angle: number;
  cells: Cell[];
}

const SPACING = 6;
const WINDOW = 256;
const STEP = 128;
const RAD = Math.PI / 180;

interface Geometry {
  dir: Pt;
  normal: Pt;
  centre: Pt;
}

const geometry = (img: GrayImage, angle: number): Geometry => ({
  dir: { x: Math.cos(angle * RAD), y: Math.sin(angle * RAD) },
  normal: { x: -Math.sin(angle * RAD), y: Math.cos(angle * RAD) },
  centre: { x: img.width / 2, y: img.height / 2 },
});

/** The part of line k inside the image (1-pixel margin): its start and its length along the direction. */
function lineSpan(img: GrayImage, g: Geometry, k: number): { start: Pt; length: number } | null {
  const o = { x: g.centre.x + g.normal.x * k * SPACING, y: g.centre.y + g.normal.y * k * SPACING };
  let t0 = -Infinity, t1 = Infinity;
  for (const [p, d, lo, hi] of [[o.x, g.dir.x, 1, img.width - 2], [o.y, g.dir.y, 1, img.height - 2]] as const) {
    if (Math.abs(d) < 1e-9) {
      if (p < lo || p > hi) return null;
      continue;
    }
    const a = (lo - p) / d, b = (hi - p) / d;
    t0 = Math.max(t0, Math.min(a, b));
    t1 = Math.min(t1, Math.max(a, b));
  }
  if (!(t1 > t0)) return null;
  return { start: { x: o.x + g.dir.x * t0, y: o.y + g.dir.y * t0 }, length: t1 - t0 };
}

const along = (s: Pt, g: Geometry, t: number): Pt => ({ x: s.x + g.dir.x * t, y: s.y + g.dir.y * t });

function skewness(v: ArrayLike<number>): number {
  let m = 0;
  for (let i = 0; i < v.length; i++) m += v[i]!;
  m /= v.length;
  let m2 = 0, m3 = 0;
  for (let i = 0; i < v.length; i++) {
    const d = v[i]! - m;
    m2 += d * d;
    m3 += d * d * d;
  }
  m2 /= v.length;
  m3 /= v.length;
  return m2 > 0 ? m3 / m2 ** 1.5 : 0;
}

function variance(v: ArrayLike<number>): number {
  let m = 0;
  for (let i = 0; i < v.length; i++) m += v[i]!;
  m /= v.length;
  let s = 0;
  for (let i = 0; i < v.length; i++) s += (v[i]! - m) ** 2;
  return s / v.length;
}

/** A window of tick marks: its period and comb strength, or null. */
function tickCell(img: GrayImage, a: Pt, b: Pt): { period: number; strength: number } | null {
  const v = detrend(profile(img, a, b, 3), 96);
  if (variance(v) < 2.25 || Math.abs(skewness(v)) < 0.8) return null;
  const ac = autocorrelation(v, 50);
  const peak = peakBetween(ac, 3, 48);
  if (!peak || WINDOW / peak.lag < 8) return null;
  const teeth = Math.max(1, Math.min(6, Math.floor(STEP / peak.lag)));
  let comb = 0;
  for (let k = 1; k <= teeth; k++) {
    const c = Math.round(k * peak.lag);
    let best = 0;
    for (let j = Math.max(0, c - 2); j <= Math.min(ac.length - 1, c + 2); j++) best = Math.max(best, ac[j]!);
    comb += best;
  }
  comb /= teeth;
  return comb >= 0.3 ? { period: peak.lag, strength: comb } : null;
}

function scanAngle(img: GrayImage, angle: number, lines?: [number, number]): Scan {
  const g = geometry(img, angle);
  const reach = Math.ceil(Math.hypot(img.width, img.height) / 2 / SPACING);
  const cells: Cell[] = [];
  for (let k = lines ? lines[0] : -reach; k <= (lines ? lines[1] : reach); k++) {
    const span = lineSpan(img, g, k);
    if (!span) continue;
    for (let w = 0; w * STEP + WINDOW <= span.length; w++) {
      const cell = tickCell(img, along(span.start, g, w * STEP), along(span.start, g, w * STEP + WINDOW));
      if (cell) cells.push({ line: k, window: w, ...cell });
    }
  }
  return { angle, cells };
}

interface Group {
  cells: Cell[];
  score: number;
  period: number;
}

function bestGroup(cells: Cell[]): Group | null {
  const parent = cells.map((_, i) => i);
  const root = (i: number): number => (parent[i] === i ? i : (parent[i] = root(parent[i]!)));
  for (let i = 0; i < cells.length; i++) {
    for (let j = i + 1; j < cells.length; j++) {
      const a = cells[i]!, b = cells[j]!;
      if (Math.abs(a.line - b.line) <= 1 && Math.abs(a.window - b.window) <= 2 && Math.abs(a.period - b.period) < 0.1 * Math.min(a.period, b.period)) parent[root(i)] = root(j);
    }
  }
  const byRoot = new Map<number, Cell[]>();
  cells.forEach((c, i) => byRoot.set(root(i), [...(byRoot.get(root(i)) ?? []), c]));
  let best: Group | null = null;
  for (const members of byRoot.values()) {
    const lines = members.map((c) => c.line), windows = members.map((c) => c.window);
    const lineSpanCount = Math.max(...lines) - Math.min(...lines) + 1;
    const windowSpan = Math.max(...windows) - Math.min(...windows);
    const shape = Math.min(1, ((windowSpan + 2) * STEP) / (lineSpanCount * SPACING) / 8);
    const score = members.reduce((s, c) => s + c.strength ** 2, 0) * shape;
    if (!best || score > best.score) best = { cells: members, score, period: median(members.map((c) => c.period)) };
  }
  return best;
}

const MULTIPLES = [2, 4, 5, 8, 10, 16];

/** The ruler in the photo, or null when none shows clearly enough. */
export function findRuler(photo: RgbaPhoto, asked: 'cm' | 'in', settings: Pick<GaugeSettings, 'minRulerStrength'>): RulerAnswer | null {
  const img = luminanceImage(photo, 1400);
  const found: { family: number; angle: number; group: Group }[] = [];
  for (const family of [0, 90]) {
    for (let off = -12; off <= 12; off += 3) {
      const group = bestGroup(scanAngle(img, family + off).cells);
      if (group) found.push({ family, angle: family + off, group });
    }
  }
  if (found.length === 0) return null;
  const top = found.reduce((a, b) => (b.group.score > a.group.score ? b : a));
  const pick = found
    .filter((f) => f.family === top.family && Math.abs(f.group.period - top.group.period) <= 0.15 * top.group.period && f.group.score > 0.3 * top.group.score)
    .reduce((a, b) => (b.group.period < a.group.period ? b : a), top);
  let angle = pick.angle;
  let group = pick.group;
  if (group.cells.length < 4 || group.cells.reduce((s, c) => s + c.strength, 0) / group.cells.length < settings.minRulerStrength) return null;

  // The angle, refined from how the ticks' line drifts along the ruler.
  for (let round = 0; round < 2; round++) {
    const windows = new Map<number, { sum: number; weight: number }>();
    for (const c of group.cells) {
      const w = windows.get(c.window) ?? { sum: 0, weight: 0 };
      w.sum += c.line * SPACING * c.strength;
      w.weight += c.strength;
      windows.set(c.window, w);
    }
    if (windows.size < 3) break;
    const pts = [...windows].map(([w, v]) => ({ x: w * STEP, y: v.sum / v.weight }));
    const mx = pts.reduce((s, p) => s + p.x, 0) / pts.length, my = pts.reduce((s, p) => s + p.y, 0) / pts.length;
    const sxx = pts.reduce((s, p) => s + (p.x - mx) ** 2, 0), sxy = pts.reduce((s, p) => s + (p.x - mx) * (p.y - my), 0);
    const slope = sxx > 0 ? sxy / sxx : 0;
    if (Math.abs(slope) < 0.0001) break;
    angle += Math.atan(slope) / RAD;
    const lines = group.cells.map((c) => c.line);
    const pad = Math.max(...lines) - Math.min(...lines) + 8;
    const rescanned = scanAngle(img, angle, [Math.min(...lines) - pad, Math.max(...lines) + pad]).cells.filter((c) => Math.abs(c.period - group.period) <= 0.15 * group.period);
    const next = bestGroup(rescanned);
    if (!next || next.cells.length < 4) break;
    group = next;
  }

  const g = geometry(img, angle);
  const lines = [...new Set(group.cells.map((c) => c.line))].sort((p, q) => p - q);
  const w0 = Math.min(...group.cells.map((c) => c.window)), w1 = Math.max(...group.cells.map((c) => c.window));
  const lineProfile = (k: number, minSamples: number, band: number) => {
    const span = lineSpan(img, g, k);
    if (!span) return null;
    const from = w0 * STEP, to = Math.min(span.length, Math.max(w1 * STEP + WINDOW, from + minSamples));
    if (to - from < 16) return null;
    return { v: profile(img, along(span.start, g, from), along(span.start, g, to), band), start: along(span.start, g, from) };
  };

  // The fine period: the lines' autocorrelations averaged.
  let sum: Float64Array | null = null, count = 0, length = 0;
  for (const k of lines) {
    const p = lineProfile(k, 64, 3);
    if (!p) continue;
    const ac = autocorrelation(detrend(p.v, Math.max(24, 4 * group.period)), 0.6 * p.v.length);
    if (!sum) {
      sum = new Float64Array(ac.length);
      length = p.v.length;
    }
    for (let i = 0; i < Math.min(sum.length, ac.length); i++) sum[i]! += ac[i]!;
    count++;
  }
  if (!sum || count === 0) return null;
  for (let i = 0; i < sum.length; i++) sum[i]! /= count;
  const fine = peakBetween(sum, 0.8 * group.period, 1.25 * group.period);
  const period = fine ? refineByHarmonics(sum, fine.lag, 80, length) : group.period;

  // Major ticks: which multiple of the period each line around the ticks repeats at.
  const seen = new Map<number, number>();
  const h = lines.length + 14;
  for (let k = lines[0]! - h; k <= lines[lines.length - 1]! + h; k++) {
    const p = lineProfile(k, Math.ceil(24 * period), 3);
    if (!p) continue;
    const ac = autocorrelation(detrend(p.v, Math.max(24, 40 * period)), 0.6 * p.v.length);
    const near = (lag: number) => {
      let best = -1;
      for (let j = Math.max(0, Math.round(lag) - 2); j <= Math.min(ac.length - 1, Math.round(lag) + 2); j++) best = Math.max(best, ac[j]!);
      return best;
    };
    const base = near(period);
    const m = MULTIPLES.find((mult) => mult * period < ac.length - 2 && near(mult * period) > 0.5 && base < 0.6 * near(mult * period));
    if (m !== undefined) seen.set(k, m);
  }
  const shows = (ms: number[]) => [...seen.values()].some((m) => ms.includes(m));
  const unit: 'cm' | 'in' = shows([5, 10]) && !shows([4, 8, 16]) ? 'cm' : shows([4, 8, 16]) && !shows([5, 10]) ? 'in' : asked;
  const mmPerPeriod = unit === 'cm' ? 1 : shows([8]) && !shows([16]) ? 25.4 / 8 : 25.4 / 16;
  const pxPerMm = (period / mmPerPeriod) * img.scale;

  // End points on the strongest line showing the unit's multiple, else the middle line.
  const middle = lines[lines.length >> 1]!;
  const unitMultiples = unit === 'cm' ? [5, 10] : [4, 8, 16];
  const strongest = group.cells.filter((c) => unitMultiples.includes(seen.get(c.line) ?? -1)).sort((p, q) => q.strength - p.strength)[0]?.line ?? middle;
  const mid = lineProfile(middle, 64, 1)!;
  const chosen = lineProfile(strongest, 64, 1) ?? mid;
  const dark = skewness(mid.v) < 0;
  const tick = phase(chosen.v, period, dark);
  const pxPerUnit = (pxPerMm / img.scale) * (unit === 'cm' ? 10 : 25.4);
  const room = chosen.v.length - tick - period;
  const distance = (unit === 'cm' ? [10, 5, 2, 1] : [4, 2, 1]).find((d) => d * pxPerUnit <= room) ?? 1;
  const a = along(mid.start, g, tick), b = along(mid.start, g, tick + distance * pxPerUnit);
  const s = img.scale;
  return {
    a: { x: a.x * s, y: a.y * s }, b: { x: b.x * s, y: b.y * s }, distance, unit, pxPerMm,
    confidence: group.cells.reduce((t, c) => t + c.strength, 0) / group.cells.length,
    angle,
  };
}
