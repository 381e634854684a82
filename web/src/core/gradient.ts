/**
 * Gradients: the record, the colour at a position along it, its step colours,
 * and the palette keys it lays on the squares of a chart. Pure arithmetic;
 * the palette keys come from the caller.
 */
import { closestItems, DEFAULT_CLOSENESS } from './color';
import type { Rgb } from './model';

export const GRADIENT_TYPES = ['linear', 'radial', 'angle', 'reflected', 'diamond'] as const;
export const GRADIENT_BLENDS = ['bands', 'dither', 'confetti'] as const;
export type GradientType = (typeof GRADIENT_TYPES)[number];
export type GradientBlend = (typeof GRADIENT_BLENDS)[number];

export interface GradientColorStop { location: number; color: Rgb; opacity?: number }
export interface GradientSquare { col: number; row: number }

export interface GradientRecord {
  name: string;
  type: GradientType;
  stops: GradientColorStop[];
  /** One per gap between stops (in location order): where the two colours blend evenly. */
  midpoints?: { location: number }[];
  steps: number;
  blend: GradientBlend;
  reverse?: boolean;
  start?: GradientSquare;
  end?: GradientSquare;
  presetId?: string;
}

export const MIN_GRADIENT_STEPS = 2;
export const MAX_GRADIENT_STEPS = 12;
/** A stop dragged along the line stays this far inside its neighbours. */
export const STOP_GAP = 0.001;

/** The gradient used when no preset is at hand. */
export const FALLBACK_GRADIENT: Readonly<GradientRecord> = Object.freeze({
  name: 'Custom gradient',
  type: 'linear',
  stops: [
    { location: 0, color: { r: 255, g: 255, b: 255 } },
    { location: 1, color: { r: 40, g: 40, b: 40 } },
  ],
  steps: 5,
  blend: 'bands',
}) as GradientRecord;

export const clampSteps = (steps: number): number =>
  Math.min(MAX_GRADIENT_STEPS, Math.max(MIN_GRADIENT_STEPS, Math.round(Number.isFinite(steps) ? steps : MIN_GRADIENT_STEPS)));

interface Gap { from: GradientColorStop; to: GradientColorStop; mid: number }

/** The stops in location order (mirrored with `reverse`) and the midpoint of each gap. */
function orderedStops(g: Pick<GradientRecord, 'stops' | 'midpoints' | 'reverse'>): { stops: GradientColorStop[]; mids: number[] } {
  const sorted = g.stops.map((s, i) => ({ s, i })).sort((a, b) => a.s.location - b.s.location || a.i - b.i).map((x) => x.s);
  const gaps = Math.max(0, sorted.length - 1);
  const given = (i: number) => {
    const m = g.midpoints?.[i]?.location;
    return typeof m === 'number' && Number.isFinite(m) ? m : 0.5;
  };
  let mids = Array.from({ length: gaps }, (_, i) => given(i));
  let stops = sorted;
  if (g.reverse) {
    stops = sorted.map((s) => ({ ...s, location: 1 - s.location })).reverse();
    mids = mids.map((m) => 1 - m).reverse();
  }
  return { stops, mids: mids.map((m) => Math.min(1 - 1e-6, Math.max(1e-6, m))) };
}

const mix = (a: number, b: number, f: number) => a + (b - a) * f;

/** The colour (and opacity, when a stop has one) at position p of 0–1. */
export function gradientColorAt(g: Pick<GradientRecord, 'stops' | 'midpoints' | 'reverse'>, p: number): { color: Rgb; opacity?: number } {
  const { stops, mids } = orderedStops(g);
  const pick = (s: GradientColorStop) => ({ color: { ...s.color }, ...(s.opacity !== undefined ? { opacity: s.opacity } : {}) });
  if (stops.length === 0) return { color: { r: 0, g: 0, b: 0 } };
  if (p <= stops[0]!.location) return pick(stops[0]!);
  const last = stops[stops.length - 1]!;
  if (p >= last.location) return pick(last);
  let i = 0;
  while (i < stops.length - 2 && p > stops[i + 1]!.location) i++;
  const gap: Gap = { from: stops[i]!, to: stops[i + 1]!, mid: mids[i] ?? 0.5 };
  const width = gap.to.location - gap.from.location;
  const f = width > 0 ? (p - gap.from.location) / width : 1;
  const m = gap.mid;
  const t = f <= m ? (f / m) * 0.5 : 0.5 + (0.5 * (f - m)) / (1 - m);
  const color = {
    r: Math.round(mix(gap.from.color.r, gap.to.color.r, t)),
    g: Math.round(mix(gap.from.color.g, gap.to.color.g, t)),
    b: Math.round(mix(gap.from.color.b, gap.to.color.b, t)),
  };
  if (gap.from.opacity === undefined && gap.to.opacity === undefined) return { color };
  return { color, opacity: mix(gap.from.opacity ?? 1, gap.to.opacity ?? 1, t) };
}

/** The colours of the steps, taken at the middle of each step. */
export function gradientStepColors(g: Pick<GradientRecord, 'stops' | 'midpoints' | 'reverse' | 'steps'>): Rgb[] {
  const n = clampSteps(g.steps);
  return Array.from({ length: n }, (_, k) => gradientColorAt(g, (k + 0.5) / n).color);
}

const DITHER = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5];

/** A fixed scatter value in [0, 1) for a square; the products are meant to run in plain doubles. */
export function confettiHash(col: number, row: number, seed = 0): number {
  let k = (col * 374761393 + row * 668265263 + seed * 2246822519) | 0;
  k = ((k ^ (k >>> 13)) * 1274126177) | 0;
  k ^= k >>> 16;
  return ((k >>> 0) % 100000) / 100000;
}

export interface GradientTarget {
  cols: number;
  rows: number;
  /** One palette key per step colour (0 leaves the square empty). */
  keys: readonly number[];
  /** Width ÷ height of a square. */
  aspect?: number;
  /** Squares outside a mask (0) stay empty. */
  mask?: ArrayLike<number> | null;
  /** The part of the chart painted; the whole chart by default. */
  rect?: { col: number; row: number; cols: number; rows: number };
  seed?: number;
}

/** The squares of a gradient from its `start` to its `end`, as a full-size array of keys. */
export function gradientSquares(g: Pick<GradientRecord, 'type' | 'blend'> & { start: GradientSquare; end: GradientSquare }, target: GradientTarget): Uint16Array {
  const { cols, rows, keys, mask } = target;
  const out = new Uint16Array(cols * rows);
  const n = keys.length;
  if (n === 0) return out;
  const a = target.aspect && target.aspect > 0 && Number.isFinite(target.aspect) ? target.aspect : 1;
  const dx = (g.end.col - g.start.col) * a, dy = g.end.row - g.start.row;
  const L = Math.hypot(dx, dy);
  const still = L < 1e-9;
  const u = still ? 0 : dx / L, v = still ? 0 : dy / L;
  const base = Math.atan2(v, u);
  const TWO_PI = 2 * Math.PI;
  const seed = target.seed ?? 0;
  const r = target.rect ?? { col: 0, row: 0, cols, rows };
  const c0 = Math.max(0, r.col), r0 = Math.max(0, r.row);
  const c1 = Math.min(cols, r.col + r.cols), r1 = Math.min(rows, r.row + r.rows);
  const kind = g.type;
  const blend = n <= 1 ? 'bands' : g.blend;
  for (let row = r0; row < r1; row++) {
    const y = row - g.start.row;
    const rowAt = row * cols;
    for (let col = c0; col < c1; col++) {
      const i = rowAt + col;
      if (mask && !mask[i]) continue;
      let t = 0;
      if (!still) {
        const x = (col - g.start.col) * a;
        const along = x * u + y * v;
        if (kind === 'linear') t = along / L;
        else if (kind === 'radial') t = Math.hypot(x, y) / L;
        else if (kind === 'reflected') t = Math.abs(along) / L;
        else if (kind === 'angle') t = (((Math.atan2(y, x) - base) / TWO_PI) % 1 + 1) % 1;
        else t = Math.max(Math.abs(along), Math.abs(-x * v + y * u)) / L;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
      }
      const s = t * n;
      let c = Math.min(n - 1, Math.floor(s));
      if (blend !== 'bands' && c < n - 1) {
        const rest = s - c;
        const threshold = blend === 'dither' ? (DITHER[(row & 3) * 4 + (col & 3)]! + 0.5) / 16 : confettiHash(col, row, seed);
        if (rest > threshold) c++;
      }
      out[i] = keys[c]!;
    }
  }
  return out;
}

/** What a step colour becomes on commit: a palette key within the "very close" limit, or a colour to add. */
export type StepPaletteMatch = { key: number } | { add: Rgb };

export function matchStepColors(colors: readonly Rgb[], palette: readonly { key: number; rgb: Rgb }[], limit = DEFAULT_CLOSENESS.veryClose): StepPaletteMatch[] {
  return colors.map((rgb) => {
    const near = closestItems(rgb, palette, (e) => e.rgb, 1)[0];
    return near && near.deltaE <= limit ? { key: near.item.key } : { add: { ...rgb } };
  });
}

/** The nearest palette key for each colour (the first palette colour when ties or nothing else), for previews. */
export function nearestKeys(colors: readonly Rgb[], palette: readonly { key: number; rgb: Rgb }[]): number[] {
  return colors.map((rgb) => closestItems(rgb, palette, (e) => e.rgb, 1)[0]?.item.key ?? 0);
}

/** Whether two gradient records say the same thing (field by field). */
export function sameGradient(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

// ---------------------------------------------------------------------------
// Editing stops (the gradient line and the editor's bar share these rules)

type StopsOf = Pick<GradientRecord, 'stops' | 'midpoints' | 'reverse'>;

/** The record's stops in location order, midpoints following their gaps. */
export function sortedStops<T extends StopsOf>(g: T): T {
  const order = g.stops.map((s, i) => ({ s, i })).sort((a, b) => a.s.location - b.s.location || a.i - b.i);
  return { ...g, stops: order.map((x) => ({ ...x.s, color: { ...x.s.color } })) };
}

/** A stop added at p in the colour the gradient has there; the midpoints are reset. */
export function addStopAt<T extends StopsOf>(g: T, p: number): { record: T; index: number } {
  const at = Math.min(1, Math.max(0, p));
  const { color } = gradientColorAt(g, at);
  const stops = [...sortedStops(g).stops, { location: at, color }].sort((a, b) => a.location - b.location);
  const record = { ...g, stops };
  delete record.midpoints;
  return { record, index: stops.findIndex((s) => s.location === at && s.color === color) };
}

/** Moves a stop (of the sorted list) along the line, kept STOP_GAP inside its neighbours. */
export function moveStop<T extends StopsOf>(g: T, index: number, p: number): T {
  const sorted = sortedStops(g);
  const stops = sorted.stops;
  if (!stops[index]) return g;
  const lo = index > 0 ? stops[index - 1]!.location + STOP_GAP : 0;
  const hi = index < stops.length - 1 ? stops[index + 1]!.location - STOP_GAP : 1;
  stops[index] = { ...stops[index]!, location: Math.min(Math.max(lo, Math.min(hi, p)), 1) };
  return { ...sorted, stops };
}

/** Removes a stop; null when only two are left. */
export function removeStop<T extends StopsOf>(g: T, index: number): T | null {
  const sorted = sortedStops(g);
  if (sorted.stops.length <= 2 || !sorted.stops[index]) return null;
  const stops = sorted.stops.filter((_, i) => i !== index);
  const record = { ...sorted, stops };
  delete record.midpoints;
  return record;
}

/** Sets where the colours of a gap blend evenly (0–1 inside the gap). */
export function setMidpoint<T extends StopsOf>(g: T, gap: number, location: number): T {
  const sorted = sortedStops(g);
  const gaps = sorted.stops.length - 1;
  if (gap < 0 || gap >= gaps) return g;
  const midpoints = Array.from({ length: gaps }, (_, i) => ({ location: sorted.midpoints?.[i]?.location ?? 0.5 }));
  midpoints[gap] = { location: Math.min(1 - 1e-6, Math.max(1e-6, location)) };
  return { ...sorted, midpoints };
}
