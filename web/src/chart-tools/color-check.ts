/**
 * Colour check: pairs of touching colours that look different to most eyes
 * but may be hard to tell apart for colour-weak eyes or in gray, shade
 * suggestions that stay clear of every neighbour, and the record of pairs
 * the maker said are fine.
 */
import { deltaE2000, labToRgb, rgbToLab, packRgb, type Lab } from '../core/color';
import type { Rgb } from '../core/model';
import { forEachNeighbour, type OffsetLayout } from './grid-patches';
import { simulateLab, VISION_KINDS, type VisionKind } from './color-vision';

export interface ColorCheckSettings {
  minDeltaE: number;
  minSharedEdges: number;
}

export const DEFAULT_COLOR_CHECK: Readonly<ColorCheckSettings> = Object.freeze({ minDeltaE: 10, minSharedEdges: 1 });

/** Settings from the server's record: each value kept only when it is in range. */
export function colorCheckSettings(remote: unknown): ColorCheckSettings {
  const out = { ...DEFAULT_COLOR_CHECK };
  if (!remote || typeof remote !== 'object') return out;
  const r = remote as Record<string, unknown>;
  if (typeof r.minDeltaE === 'number' && Number.isFinite(r.minDeltaE) && r.minDeltaE >= 0 && r.minDeltaE <= 100) out.minDeltaE = r.minDeltaE;
  if (typeof r.minSharedEdges === 'number' && Number.isInteger(r.minSharedEdges) && r.minSharedEdges >= 1 && r.minSharedEdges <= 1_000_000) {
    out.minSharedEdges = r.minSharedEdges;
  }
  return out;
}

export interface CheckColor {
  key: number;
  rgb: Rgb;
  symbolId?: string;
}

export interface CheckPair {
  a: number;
  b: number;
  kinds: VisionKind[];
  normalDeltaE: number;
  simulated: Partial<Record<VisionKind, number>>;
  sharedEdges: number;
  symbolsDiffer: boolean;
  change: number;
}

export interface CheckResult {
  pairs: CheckPair[];
  dismissedCount: number;
  colorsUsed: number;
  kinds: VisionKind[];
}

export const pairCode = (a: number, b: number): number => Math.min(a, b) * 65536 + Math.max(a, b);

interface Seen {
  normal: Lab;
  sim: Map<VisionKind, Lab>;
}

function seenAs(rgb: Rgb, kinds: readonly VisionKind[]): Seen {
  return { normal: rgbToLab(rgb), sim: new Map(kinds.map((k) => [k, simulateLab(rgb, k)])) };
}

/** Whether two colours stay apart for every kind checked; not clear at all when they are close for everyone. */
export function pairClear(color: Rgb, partner: Rgb, settings: ColorCheckSettings = DEFAULT_COLOR_CHECK, kinds: readonly VisionKind[] = VISION_KINDS): { clear: boolean; hardFor: VisionKind[] } {
  const a = seenAs(color, kinds);
  const b = seenAs(partner, kinds);
  if (deltaE2000(a.normal, b.normal) < settings.minDeltaE) return { clear: false, hardFor: [...kinds] };
  const hardFor = kinds.filter((k) => deltaE2000(a.sim.get(k)!, b.sim.get(k)!) < settings.minDeltaE);
  return { clear: hardFor.length === 0, hardFor };
}

export function checkColors(
  grid: { cells: ArrayLike<number>; cols: number; rows: number },
  palette: readonly CheckColor[],
  settings: ColorCheckSettings = DEFAULT_COLOR_CHECK,
  offset: OffsetLayout | null = null,
  dismissed: ReadonlySet<number> = new Set(),
  kinds: readonly VisionKind[] = VISION_KINDS,
): CheckResult {
  const { cells, cols, rows } = grid;
  if (!Number.isInteger(cols) || !Number.isInteger(rows) || cols < 1 || rows < 1 || cells.length !== cols * rows) {
    throw new RangeError(`checkColors: ${cells.length} cells do not fill ${cols} × ${rows}.`);
  }
  const shared = new Map<number, number>();
  const perKey = new Map<number, number>();
  for (let i = 0; i < cells.length; i++) {
    const k = cells[i]!;
    if (!k) continue;
    perKey.set(k, (perKey.get(k) ?? 0) + 1);
    forEachNeighbour(i, cols, rows, offset, (j) => {
      if (j <= i) return;
      const o = cells[j]!;
      if (!o || o === k) return;
      const code = pairCode(k, o);
      shared.set(code, (shared.get(code) ?? 0) + 1);
    });
  }
  const byKey = new Map(palette.map((e) => [e.key, e]));
  const seen = new Map<number, Seen>();
  const look = (key: number) => {
    let s = seen.get(key);
    if (!s) seen.set(key, (s = seenAs(byKey.get(key)!.rgb, kinds)));
    return s;
  };
  const pairs: CheckPair[] = [];
  let dismissedCount = 0;
  for (const [code, edges] of shared) {
    const a = Math.floor(code / 65536);
    const b = code % 65536;
    if (edges < settings.minSharedEdges || !byKey.has(a) || !byKey.has(b)) continue;
    const la = look(a);
    const lb = look(b);
    const normalDeltaE = deltaE2000(la.normal, lb.normal);
    if (normalDeltaE < settings.minDeltaE) continue;
    const simulated: Partial<Record<VisionKind, number>> = {};
    const hard: VisionKind[] = [];
    for (const k of kinds) {
      const d = deltaE2000(la.sim.get(k)!, lb.sim.get(k)!);
      simulated[k] = d;
      if (d < settings.minDeltaE) hard.push(k);
    }
    if (!hard.length) continue;
    if (dismissed.has(code)) {
      dismissedCount++;
      continue;
    }
    const sa = byKey.get(a)!.symbolId;
    const sb = byKey.get(b)!.symbolId;
    const ca = perKey.get(a) ?? 0;
    const cb = perKey.get(b) ?? 0;
    pairs.push({
      a, b, kinds: hard, normalDeltaE, simulated, sharedEdges: edges, symbolsDiffer: !!sa && !!sb && sa !== sb,
      change: ca < cb ? a : cb < ca ? b : Math.max(a, b),
    });
  }
  pairs.sort((p, q) => q.sharedEdges - p.sharedEdges || p.a - q.a || p.b - q.b);
  return { pairs, dismissedCount, colorsUsed: perKey.size, kinds: [...kinds] };
}

/** The kind a pair is worst for: the hardest non-gray kind, or gray when it is the only one. */
export function worstKind(pair: CheckPair): VisionKind {
  const pool = pair.kinds.filter((k) => k !== 'gray');
  const from = pool.length ? pool : pair.kinds;
  return from.reduce((w, k) => ((pair.simulated[k] ?? Infinity) < (pair.simulated[w] ?? Infinity) ? k : w), from[0]!);
}

/** Cells of either colour with a neighbour of the other: where a pair touches. */
export function touchingCells(cells: ArrayLike<number>, cols: number, rows: number, a: number, b: number, offset: OffsetLayout | null = null): number[] {
  const out = new Set<number>();
  for (let i = 0; i < cells.length; i++) {
    const k = cells[i];
    if (k !== a && k !== b) continue;
    const other = k === a ? b : a;
    forEachNeighbour(i, cols, rows, offset, (j) => {
      if (cells[j] === other) {
        out.add(i);
        out.add(j);
      }
    });
  }
  return [...out].sort((x, y) => x - y);
}

/** The colours a key touches anywhere in the chart, by the same neighbour rule as the check. */
export function touchingKeys(cells: ArrayLike<number>, cols: number, rows: number, key: number, offset: OffsetLayout | null = null): number[] {
  const out = new Set<number>();
  for (let i = 0; i < cells.length; i++) {
    if (cells[i] !== key) continue;
    forEachNeighbour(i, cols, rows, offset, (j) => {
      const o = cells[j]!;
      if (o && o !== key) out.add(o);
    });
  }
  return [...out].sort((x, y) => x - y);
}

/** How a colour fares next to its partner: clear, close for everyone, or hard for some eyes and/or in gray. */
export type PairVerdict =
  | { kind: 'clear' }
  | { kind: 'everyone' }
  | { kind: 'hard'; eyes: VisionKind[]; gray: boolean };

export function pairVerdict(color: Rgb, partner: Rgb, settings: ColorCheckSettings = DEFAULT_COLOR_CHECK, kinds: readonly VisionKind[] = VISION_KINDS): PairVerdict {
  if (deltaE2000(rgbToLab(color), rgbToLab(partner)) < settings.minDeltaE) return { kind: 'everyone' };
  const { clear, hardFor } = pairClear(color, partner, settings, kinds);
  if (clear) return { kind: 'clear' };
  return { kind: 'hard', eyes: hardFor.filter((k) => k !== 'gray'), gray: hardFor.includes('gray') };
}

export interface ShadeCandidate {
  id: string;
  rgb: Rgb;
}

/** Lighter and darker versions of a colour in steps of 4 L up to 40, within 0–100. */
export function shadeSteps(target: Rgb): ShadeCandidate[] {
  const lab = rgbToLab(target);
  const out: ShadeCandidate[] = [];
  for (let step = 4; step <= 40; step += 4) {
    for (const sign of [1, -1]) {
      const L = lab.L + sign * step;
      if (L < 0 || L > 100) continue;
      out.push({ id: `${sign > 0 ? 'lighter' : 'darker'}-${step}`, rgb: labToRgb({ L, a: lab.a, b: lab.b }) });
    }
  }
  return out;
}

export function suggestShades(
  target: Rgb, partner: Rgb, neighbours: readonly Rgb[], candidates: readonly ShadeCandidate[] | null,
  settings: ColorCheckSettings = DEFAULT_COLOR_CHECK, kinds: readonly VisionKind[] = VISION_KINDS, largestShift = 30, limit = 8,
): (ShadeCandidate & { shift: number; worstToPartner: number })[] {
  const pool = candidates && candidates.length ? candidates : shadeSteps(target);
  const targetLab = rgbToLab(target);
  const clearOf = neighbours.filter((n) => pairClear(target, n, settings, kinds).clear);
  const partnerSeen = seenAs(partner, kinds);
  const kept: (ShadeCandidate & { shift: number; worstToPartner: number })[] = [];
  for (const c of pool) {
    const shift = deltaE2000(targetLab, rgbToLab(c.rgb));
    if (shift > largestShift || !pairClear(c.rgb, partner, settings, kinds).clear) continue;
    if (!clearOf.every((n) => pairClear(c.rgb, n, settings, kinds).clear)) continue;
    const mine = seenAs(c.rgb, kinds);
    const worstToPartner = Math.min(...kinds.map((k) => deltaE2000(mine.sim.get(k)!, partnerSeen.sim.get(k)!)));
    kept.push({ ...c, shift, worstToPartner });
  }
  kept.sort((x, y) => x.shift - y.shift || y.worstToPartner - x.worstToPartner || (x.id < y.id ? -1 : x.id > y.id ? 1 : 0));
  return kept.slice(0, limit);
}

/** The `quillora.colorCheck` record: pairs the maker declared fine, with both colours as they were then. */
export interface Dismissal {
  a: number;
  b: number;
  rgbA: number;
  rgbB: number;
}

export const COLOR_CHECK_RECORD = 'quillora.colorCheck';

const isKey = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 65535;
const isPacked = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 0 && v <= 0xffffff;

/** The record's well-formed entries; anything else in it is ignored. */
export function readDismissals(record: unknown): Dismissal[] {
  if (!record || typeof record !== 'object') return [];
  const list = (record as { dismissed?: unknown }).dismissed;
  if (!Array.isArray(list)) return [];
  const out: Dismissal[] = [];
  for (const d of list.slice(0, 65536)) {
    if (!d || typeof d !== 'object') continue;
    const { a, b, rgbA, rgbB } = d as Record<string, unknown>;
    if (isKey(a) && isKey(b) && a < b && isPacked(rgbA) && isPacked(rgbB)) out.push({ a, b, rgbA, rgbB });
  }
  return out;
}

/** Dismissals still in force: both keys still carry exactly the colours stored. */
export function activeDismissals(list: readonly Dismissal[], palette: readonly { key: number; rgb: Rgb }[]): Dismissal[] {
  const packed = new Map(palette.map((e) => [e.key, packRgb(e.rgb)]));
  return list.filter((d) => packed.get(d.a) === d.rgbA && packed.get(d.b) === d.rgbB);
}

/** The record after saying a pair is fine (null = no record); refuses keys that are not two different palette colours. */
export function withDismissal(list: readonly Dismissal[], palette: readonly { key: number; rgb: Rgb }[], x: number, y: number): { version: 1; dismissed: Dismissal[] } {
  const byKey = new Map(palette.map((e) => [e.key, e.rgb]));
  if (x === y || !byKey.has(x) || !byKey.has(y)) throw new TypeError(`Cannot dismiss colors ${x} and ${y}: they are not two different palette colors.`);
  const a = Math.min(x, y);
  const b = Math.max(x, y);
  const kept = activeDismissals(list, palette).filter((d) => !(d.a === a && d.b === b));
  return { version: 1, dismissed: [...kept, { a, b, rgbA: packRgb(byKey.get(a)!), rgbB: packRgb(byKey.get(b)!) }] };
}

/** The record after checking a pair again; null when nothing is left. */
export function withoutDismissal(list: readonly Dismissal[], x: number, y: number): { version: 1; dismissed: Dismissal[] } | null {
  const a = Math.min(x, y);
  const b = Math.max(x, y);
  const kept = list.filter((d) => !(d.a === a && d.b === b));
  return kept.length ? { version: 1, dismissed: kept } : null;
}
