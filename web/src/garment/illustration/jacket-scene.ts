/** The men's varsity jacket drawn as worn, from its geometry summary: hanging sleeves, a blouson body, striped ribs, welts and snaps. */
import { jacketGeometrySummary } from '../summary';
import type { GarmentInput } from '../model';
import type { Point } from '../numeric';
import type { GarmentIllustration, IllustrationRegion, IllustrationView } from './model';
import { boundsOf, mirrorX } from './shapes';

interface Summary {
  fin: Record<string, number>;
  yHps: number; ySp: number; yUa: number; backNeckDrop: number; frontNeckDrop: number;
  D2: number; E2: number; C2: number; A2: number;
  halfBicep: number; halfSleeveBottom: number; sleeveTop: number; halfCuff: number;
  waistbandHeight: number; cuffHeight: number; collarHeight: number;
  pocketSlit: { bottom: Point; top: Point };
  stripeOrder: string[]; stripePad: number;
}

const add = (a: Point, b: Point, k = 1): Point => [a[0] + b[0] * k, a[1] + b[1] * k];
const lerp = (a: Point, b: Point, t: number): Point => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];
const rad = (deg: number) => (deg * Math.PI) / 180;

/**
 * The sleeve's hang from the vertical, in degrees: 40 bisection steps between
 * 8° and 42° so the cuff's middle clears the widest body half (plus 0.5 in) by
 * 0.24 × (sleeve top + cuff height).
 */
export function sleeveHang(s: Pick<Summary, 'C2' | 'D2' | 'E2' | 'sleeveTop' | 'cuffHeight'>): number {
  const widest = Math.max(s.D2, s.E2) + 0.5;
  const want = 0.24 * (s.sleeveTop + s.cuffHeight);
  const clearance = (deg: number) => s.C2 + Math.sin(rad(deg)) * (s.sleeveTop + s.cuffHeight / 2) - widest - want;
  let lo = 8;
  let hi = 42;
  if (clearance(lo) >= 0) return lo;
  if (clearance(hi) <= 0) return hi;
  for (let i = 0; i < 40; i++) {
    const mid = (lo + hi) / 2;
    if (clearance(mid) < 0) lo = mid;
    else hi = mid;
  }
  return (lo + hi) / 2;
}

/** The rib's stripe sections, padded with the band's own colour to its stitch count, half on each side. */
export function ribSections(order: readonly string[], pad: number, own: string): string[] {
  const of = (e: string) => (e === 'A' ? 'stripeA' : e === 'B' ? 'stripeB' : own);
  const before = Math.floor(pad / 2);
  return [...Array<string>(before).fill(own), ...order.map(of), ...Array<string>(pad - before).fill(own)];
}

/** Strips across a band between two edges (each from its start to its end), one per section. */
function strips(id: string, edgeA: readonly Point[], edgeB: readonly Point[], sections: readonly string[]): IllustrationRegion[] {
  const n = Math.max(1, sections.length);
  const out: IllustrationRegion[] = [];
  for (let i = 0; i < n; i++) {
    const lower = edgeA.map((p, k) => lerp(p, edgeB[k]!, i / n));
    const upper = edgeA.map((p, k) => lerp(p, edgeB[k]!, (i + 1) / n));
    out.push({ id, section: sections[i] ?? sections[0]!, outline: [...lower, ...upper.reverse()] });
  }
  return out;
}

export function jacketScene(input: GarmentInput, view: IllustrationView): GarmentIllustration | null {
  const s = jacketGeometrySummary(input) as Summary | null;
  if (!s) return null;
  const wb = s.waistbandHeight;
  const front = view === 'front';
  const neckY = s.yHps - (front ? s.frontNeckDrop : s.backNeckDrop);
  const bow = 0.4;
  const side: Point[] = [[s.E2, wb], [s.D2 + bow, (wb + s.yUa) / 2], [s.D2, s.yUa], [s.C2, s.ySp], [s.A2, s.yHps]];
  const neck: Point[] = front ? [[s.A2 * 0.5, neckY + (s.yHps - neckY) * 0.5], [0, neckY]] : [[s.A2 * 0.5, neckY + 0.1], [0, neckY]];
  const right = [...side, ...neck];
  const body: Point[] = [...mirrorX(right).reverse(), ...right.slice(0, -1)];
  const regions: IllustrationRegion[] = [];

  const theta = rad(sleeveHang(s));
  const down: Point = [Math.sin(theta), -Math.cos(theta)];
  const across: Point = [Math.cos(theta), Math.sin(theta)];
  for (const dir of [1, -1] as const) {
    const flip = (p: Point): Point => [p[0] * dir, p[1]];
    const top: Point = [s.C2, (s.ySp + s.yUa) / 2];
    const half = (s.ySp - s.yUa) / 2;
    const bottom = add(top, down, s.sleeveTop);
    const cuffEnd = add(bottom, down, s.cuffHeight);
    const sleeve: Point[] = [
      add(top, across, -half), add(top, across, half), add(bottom, across, s.halfSleeveBottom / 2), add(bottom, across, -s.halfSleeveBottom / 2),
    ];
    regions.push({ id: dir === 1 ? 'sleeve_right' : 'sleeve_left', section: 'sleeves', outline: sleeve.map(flip) });
    const cuffSections = ribSections(s.stripeOrder, s.stripePad, 'cuffs');
    const inner: Point[] = [add(bottom, across, -s.halfCuff / 2), add(bottom, across, s.halfCuff / 2)].map(flip);
    const outer: Point[] = [add(cuffEnd, across, -s.halfCuff / 2), add(cuffEnd, across, s.halfCuff / 2)].map(flip);
    regions.push(...strips(dir === 1 ? 'cuff_right' : 'cuff_left', inner, outer, cuffSections));
  }
  regions.push({ id: 'body', section: 'body', outline: body });
  regions.push(...strips('waistband', [[-s.E2, 0], [s.E2, 0]], [[-s.E2, wb], [s.E2, wb]], ribSections(s.stripeOrder, s.stripePad, 'waistband')));
  // The collar as a rim along the neck, its stripes following the rim.
  const rimInner: Point[] = [[-s.A2, s.yHps], ...mirrorX(neck), ...neck.slice(0, -1).reverse(), [s.A2, s.yHps]];
  const rimOuter: Point[] = rimInner.map(([x, y]): Point => [x * 1.25, y + s.collarHeight * 0.4]);
  regions.push(...strips('collar', rimInner, rimOuter, ribSections(s.stripeOrder, s.stripePad, 'collar')));

  const snaps: Point[] = [];
  const slits: Point[][] = [];
  if (front) {
    const top = neckY - 0.75;
    for (let i = 0; i < 5; i++) snaps.push([0, wb + 0.75 + ((top - wb - 0.75) * i) / 4]);
    snaps.push([0, 1.75], [0, 0.75]);
    const slit: Point[] = [s.pocketSlit.bottom, s.pocketSlit.top];
    for (const line of [slit, mirrorX(slit)]) {
      slits.push(line);
      const [a, b] = line as [Point, Point];
      const len = Math.hypot(b[0] - a[0], b[1] - a[1]);
      const n: Point = [(-(b[1] - a[1]) / len) * 0.3, ((b[0] - a[0]) / len) * 0.3];
      regions.push({ id: line === slit ? 'welt_right' : 'welt_left', section: 'pockets', outline: [add(a, n, -1), add(b, n, -1), add(b, n), add(a, n)] });
    }
  }
  return {
    status: 'illustration', view, regions, seams: [], finished: { ...s.fin }, bounds: boundsOf(regions.map((r) => r.outline)),
    snaps, pocketSlits: slits,
  };
}
