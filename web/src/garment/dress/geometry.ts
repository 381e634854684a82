/**
 * The fit-and-flare dress's numbers: snapped circumferences, the bodice and
 * skirt outlines, and the rows cut from them by scan lines.
 */
import type { GarmentInput, Run } from '../model';
import { cubicBezier, polylineLength, roundHalfEven, roundTo, seriesLn, seriesPow, type Point } from '../numeric';
import { DRESS_GIRLS_BODY, DRESS_STYLE, DRESS_WOMENS_BODY, rowOf } from '../sizes';

export const DRESS_IDS: readonly string[] = ['fit-flare-dress-womens', 'fit-flare-dress-girls'];
export const DRESS_FIELDS = ['bust', 'waist', 'hips', 'crossBack', 'armholeDepth', 'backWaistLength', 'skirtLength', 'hipDepth', 'bustPointSpacing'] as const;
export type DressField = (typeof DRESS_FIELDS)[number];

const half = roundHalfEven;
const smoothstep = (t: number): number => t * t * (3 - 2 * t);
const DEFAULT_GAUGE = { stitchesPer4in: 16, rowsPer4in: 20 };
const ARMHOLE_STEPS = 60;
const NECK_STEPS = 40;
const SIDE_POINTS = 61;
const BELL_HEIGHTS = 129;

export interface DressGeometry {
  garmentId: string;
  girls: boolean;
  bell: boolean;
  gauge: { stitchesPer4in: number; rowsPer4in: number; ribRowsPer4in: number; spi: number; rpi: number };
  style: (typeof DRESS_STYLE)['womens' | 'girls'];
  m: Record<DressField, number>;
  bust: number;
  waist: number;
  hip: number;
  hem: number;
  bodiceRows: number;
  height: number;
  skirtRows: number;
  skirtHeight: number;
  bandWidth: number;
  underarm: number;
  bustHeight: number;
  armhole: Point[];
  necklines: { front: Point[]; back: Point[] };
  bodice: { front: Run[][]; back: Run[][] };
  skirt: Run[][];
  fin: Record<string, number>;
}

export function dressMeasurements(girls: boolean, input: GarmentInput): Record<string, unknown> {
  const out: Record<string, unknown> = { ...rowOf(girls ? DRESS_GIRLS_BODY : DRESS_WOMENS_BODY, input.size) };
  const typed = input.measurements ?? {};
  for (const f of DRESS_FIELDS) if (Object.hasOwn(typed, f)) out[f] = typed[f];
  return out;
}

/** The x of a curve rising in y at height y, between its samples. */
function xAtHeight(curve: readonly Point[], y: number): number {
  for (let i = 1; i < curve.length; i++) {
    const [x0, y0] = curve[i - 1]!;
    const [x1, y1] = curve[i]!;
    if (y >= Math.min(y0, y1) && y <= Math.max(y0, y1)) return y1 === y0 ? x1 : x0 + ((x1 - x0) * (y - y0)) / (y1 - y0);
  }
  return curve[curve.length - 1]![0];
}

/** Runs of each row where scan lines cross the closed polygon, paired left to right. */
export function scanRows(polygon: readonly Point[], rows: number, rpi: number, spi: number): Run[][] {
  const out: Run[][] = [];
  for (let i = 0; i < rows; i++) {
    const h = i === 0 ? 1e-7 : (i + 0.5) / rpi;
    const xs: number[] = [];
    for (let j = 0; j < polygon.length; j++) {
      const [x0, y0] = polygon[j]!;
      const [x1, y1] = polygon[(j + 1) % polygon.length]!;
      if ((y0 <= h) !== (y1 <= h)) xs.push(x0 + ((x1 - x0) * (h - y0)) / (y1 - y0));
    }
    xs.sort((a, b) => a - b);
    const runs: Run[] = [];
    for (let k = 0; k + 1 < xs.length; k += 2) {
      const a = half(xs[k]! * spi);
      const b = half(xs[k + 1]! * spi);
      if (b > a) runs.push([a, b]);
    }
    out.push(runs);
  }
  return out;
}

/** The skirt's quarter width at t below the waist. */
export function skirtQuarterWidth(t: number, S: number, h: number, waist: number, hip: number, hem: number, bell: boolean): number {
  if (!bell) return t <= h ? waist / 4 + ((hip - waist) / 4) * (t / h) : hip / 4 + ((hem - hip) / 4) * ((t - h) / (S - h));
  const e = t / S;
  const n = h / S;
  const r = (hem - waist) / 4;
  const i = (hip - waist) / 4;
  const a = (i - r * n) / (n * n - n);
  const o = r - a;
  if (!Number.isFinite(a) || !Number.isFinite(o) || 2 * a + o < 0) {
    return t <= h ? waist / 4 + i * smoothstep(t / h) : hip / 4 + ((hem - hip) / 4) * smoothstep((t - h) / (S - h));
  }
  if (o < 0) {
    if (i > 0 && i < r) return waist / 4 + r * seriesPow(e, seriesLn(i / r) / seriesLn(n));
    const u = Math.max(0, (e - n) / (1 - n));
    return waist / 4 + r * u * u;
  }
  return waist / 4 + a * e * e + o * e;
}

export function dressGeometry(garmentId: string, input: GarmentInput): DressGeometry {
  const girls = garmentId === 'fit-flare-dress-girls';
  const style = girls ? DRESS_STYLE.girls : DRESS_STYLE.womens;
  const bell = input.dressRevision === 2;
  const m = dressMeasurements(girls, input) as Record<DressField, number>;
  const g0 = input.gauge ?? DEFAULT_GAUGE;
  const spi = g0.stitchesPer4in / 4;
  const rpi = g0.rowsPer4in / 4;
  const snap = (x: number) => (4 * Math.max(2, half((x * spi) / 4))) / spi;
  const bust = snap(m.bust + style.bustEase);
  const waist = snap(m.waist + style.waistEase);
  const hip = snap(Math.max(m.hips + style.hipEase, waist));
  const hem = snap(Math.max(hip, waist) + (bell ? style.bellHemFlare : style.hemFlare));
  const bodiceRows = half((m.backWaistLength + style.backNeck) * rpi);
  const height = bodiceRows / rpi;
  const skirtRows = half(m.skirtLength * rpi);
  const S = skirtRows / rpi;
  const bandWidth = Math.max(1, half(style.band * rpi)) / rpi;
  const shoulderHalf = m.crossBack / 2;
  const neckHalf = (m.crossBack * style.neckWidth) / 2;
  const underarm = height - m.armholeDepth;
  const bustHeight = underarm - Math.min(1, underarm / 4);
  const slope = style.shoulderSlope;
  const inset = style.armholeInset;
  const armhole = cubicBezier([bust / 4, underarm], [shoulderHalf - inset, underarm + 0.5], [shoulderHalf - inset, height - slope - 1], [shoulderHalf, height - slope], ARMHOLE_STEPS);
  const halfWidth = (y: number): number => {
    if (y <= bustHeight) return waist / 4 + (bust / 4 - waist / 4) * smoothstep(y / bustHeight);
    if (y <= underarm) return bust / 4;
    if (y <= height - slope) return xAtHeight(armhole, y);
    return shoulderHalf;
  };
  const neckline = (depth: number) => cubicBezier([-neckHalf, height], [-0.75 * neckHalf, height - 1.33 * depth], [0.75 * neckHalf, height - 1.33 * depth], [neckHalf, height], NECK_STEPS);
  const necklines = { front: neckline(style.frontNeck), back: neckline(style.backNeck) };
  const outline = (neck: Point[]): Point[] => {
    const side: Point[] = [];
    for (let i = 0; i < SIDE_POINTS; i++) {
      const y = ((height - slope) * i) / (SIDE_POINTS - 1);
      side.push([halfWidth(y), y]);
    }
    return [...side, ...[...neck].reverse(), ...side.map(([x, y]): Point => [-x, y]).reverse()];
  };
  const bodice = { front: scanRows(outline(necklines.front), bodiceRows, rpi, spi), back: scanRows(outline(necklines.back), bodiceRows, rpi, spi) };

  const h = m.hipDepth;
  let skirtOutline: Point[];
  if (bell) {
    const right: Point[] = [];
    for (let i = 0; i < BELL_HEIGHTS; i++) {
      const y = (S * i) / (BELL_HEIGHTS - 1);
      right.push([skirtQuarterWidth(S - y, S, h, waist, hip, hem, true), y]);
    }
    skirtOutline = [...right, ...right.map(([x, y]): Point => [-x, y]).reverse()];
  } else {
    skirtOutline = [[-hem / 4, 0], [hem / 4, 0], [hip / 4, S - h], [waist / 4, S], [-waist / 4, S], [-hip / 4, S - h]];
  }
  const skirt = scanRows(skirtOutline, skirtRows, rpi, spi);
  // The waist seam matches: the skirt's last row takes the front bodice's first-row count, centred.
  const first = bodice.front[0]?.reduce((s, [a, b]) => s + (b - a), 0) ?? 0;
  if (skirt.length > 0 && first > 0) {
    const start = -Math.floor(first / 2);
    skirt[skirt.length - 1] = [[start, start + first]];
  }

  const three = (x: number) => roundTo(x, 3);
  const fin: Record<string, number> = {
    bustCircumference: three(bust), waistCircumference: three(waist), hipCircumference: three(hip), hemCircumference: three(hem), bodiceLength: three(height), skirtLength: three(S),
    J: three(height + S), C: m.crossBack, bandWidth: three(bandWidth), hipDepth: three(h), zipLength: three(Math.min(S - 1, h + 2) + Math.min(underarm - 1, 4)),
  };
  return {
    garmentId, girls, bell, style, m, bust, waist, hip, hem, bodiceRows, height, skirtRows, skirtHeight: S, bandWidth, underarm, bustHeight, armhole, necklines, bodice, skirt, fin,
    gauge: { stitchesPer4in: g0.stitchesPer4in, rowsPer4in: g0.rowsPer4in, ribRowsPer4in: g0.rowsPer4in, spi, rpi },
  };
}

export const armholeLength = (geo: DressGeometry): number => polylineLength(geo.armhole);
export const necklineLength = (geo: DressGeometry): number => polylineLength(geo.necklines.front) + polylineLength(geo.necklines.back);
