/** The skirts' numbers: quarter counts at waist, hip and hem, rows, tiers, slit and waistband. */
import type { GarmentInput } from '../model';
import { distributeEvenly, roundHalfEven, roundTo } from '../numeric';
import { SKIRT_GIRLS_BODY, SKIRT_GIRLS_LENGTHS, SKIRT_GIRLS_STYLE, SKIRT_SHARED, SKIRT_WOMENS_BODY, SKIRT_WOMENS_STYLE, rowOf } from '../sizes';

export const SKIRT_IDS: readonly string[] = ['skirt-womens', 'skirt-girls'];
export const SKIRT_FIELDS = ['waist', 'hip', 'hipDepth'] as const;
export type SkirtStyle = (typeof SKIRT_SHARED.styles)[number];
export const SKIRT_LENGTHS = ['mini', 'knee', 'midi', 'maxi'] as const;
export type SkirtLength = (typeof SKIRT_LENGTHS)[number];

const half = roundHalfEven;
const smoothstep = (t: number): number => t * t * (3 - 2 * t);

export interface SkirtGeometry {
  garmentId: string;
  girls: boolean;
  style: SkirtStyle;
  length: SkirtLength;
  gauge: { stitchesPer4in: number; rowsPer4in: number; ribRowsPer4in: number; spi: number; rpi: number; ribRpi: number };
  m: Record<(typeof SKIRT_FIELDS)[number], number>;
  bandStitches: number;
  bandHeight: number;
  bodyRows: number;
  hipRows: number;
  waist: number;
  hip: number;
  bodyWaist: number;
  hem: number;
  bandRows: number;
  topRows: number;
  tierRows: [number, number] | null;
  tierStitches: [number, number] | null;
  slitRows: number;
  rowCounts: number[];
  fin: Record<string, number>;
}

export const skirtStyleOf = (input: GarmentInput): string => input.skirtStyle ?? 'aLine';
export function skirtLengthOf(input: GarmentInput): string {
  if (input.skirtLength !== undefined) return input.skirtLength;
  const style = skirtStyleOf(input);
  return Object.hasOwn(SKIRT_SHARED.defaultLength, style) ? SKIRT_SHARED.defaultLength[style as SkirtStyle] : 'knee';
}

export function skirtMeasurements(girls: boolean, input: GarmentInput): Record<string, unknown> {
  const out: Record<string, unknown> = { ...rowOf(girls ? SKIRT_GIRLS_BODY : SKIRT_WOMENS_BODY, input.size) };
  const typed = input.measurements ?? {};
  for (const f of SKIRT_FIELDS) if (Object.hasOwn(typed, f)) out[f] = typed[f];
  return out;
}

export function skirtGeometry(garmentId: string, input: GarmentInput): SkirtGeometry {
  const girls = garmentId === 'skirt-girls';
  const style = skirtStyleOf(input) as SkirtStyle;
  const length = skirtLengthOf(input) as SkirtLength;
  const rules = girls ? SKIRT_GIRLS_STYLE : SKIRT_WOMENS_STYLE;
  const styleLength = girls ? rowOf(SKIRT_GIRLS_LENGTHS, input.size)[length] : SKIRT_WOMENS_STYLE.lengths[length];
  const m = skirtMeasurements(girls, input) as Record<(typeof SKIRT_FIELDS)[number], number>;
  const g0 = input.gauge ?? SKIRT_SHARED.gauge;
  const spi = g0.stitchesPer4in / 4;
  const rpi = g0.rowsPer4in / 4;
  const ribRpi = rpi * SKIRT_SHARED.ribRowRatio;

  const bandStitches = half(rules.band * spi);
  const f = bandStitches / spi;
  const p = half((styleLength + (input.lengthAdjust ?? 0) - f) * rpi);
  const hipRows = half((m.hipDepth - f) * rpi);
  const waistEase = SKIRT_SHARED.waistEase;
  const w = half(((m.waist + waistEase) * spi) / 4);
  const g = half((Math.max(m.hip + rules.hipEase, m.waist + waistEase) * spi) / 4);
  const bodyWaist = style === 'tiered' ? g : w;
  const hem = style === 'pencil' ? Math.max(w, half(((4 * g) / spi - rules.taper) * spi / 4)) : style === 'aLine' ? half(((4 * g) / spi + rules.flare) * spi / 4) : g;
  const bandRows = half(((4 * w) / spi) * ribRpi);
  let topRows = p;
  let tierRows: [number, number] | null = null;
  let tierStitches: [number, number] | null = null;
  if (style === 'tiered') {
    topRows = Math.max(hipRows + 2, half(p / 3));
    const [a, b] = distributeEvenly(p - topRows, 2);
    tierRows = [a ?? 0, b ?? 0];
    const t2 = half(2 * g * SKIRT_SHARED.tierGather);
    tierStitches = [t2, half(t2 * SKIRT_SHARED.tierGather)];
  }
  const slitRows = style === 'pencil' ? Math.min(half(rules.slit * rpi), p - hipRows - 2) : 0;
  const widthAt = (r: number): number => (r <= hipRows
    ? bodyWaist + (g - bodyWaist) * smoothstep(hipRows > 0 ? r / hipRows : 1)
    : g + (hem - g) * Math.min(1, (r - hipRows) / (topRows - 1 - hipRows)));
  const rowCounts = Array.from({ length: Math.max(0, topRows) }, (_, i) => half(widthAt(topRows - (i + 1))));
  const two = (x: number) => roundTo(x, 3);
  const fin: Record<string, number> = {
    waistCircumference: two((4 * w) / spi), hipCircumference: two((4 * g) / spi), hemCircumference: two(tierStitches ? (2 * tierStitches[1]) / spi : (4 * hem) / spi),
    length: two(p / rpi + f), bandHeight: two(f), hipDepth: two(hipRows / rpi + f), slit: two(slitRows / rpi), zipLength: two((hipRows + 2) / rpi + f),
  };
  return {
    garmentId, girls, style, length, gauge: { stitchesPer4in: g0.stitchesPer4in, rowsPer4in: g0.rowsPer4in, ribRowsPer4in: g0.rowsPer4in * SKIRT_SHARED.ribRowRatio, spi, rpi, ribRpi },
    m, bandStitches, bandHeight: f, bodyRows: p, hipRows, waist: w, hip: g, bodyWaist, hem, bandRows, topRows, tierRows, tierStitches, slitRows, rowCounts, fin,
  };
}

/** Why the skirt cannot be drafted (the code), or null. */
export function skirtFault(geo: SkirtGeometry): 'skirtGrid' | 'skirtGeometry' | null {
  const over = (n: number) => !Number.isFinite(n) || n > 1000;
  if (over(geo.bodyRows) || over(geo.bandRows) || over(2 * geo.hem) || (geo.tierStitches && over(geo.tierStitches[1]))) return 'skirtGrid';
  if (geo.bandStitches < 2 || geo.waist < 3 || geo.bodyRows <= geo.hipRows + 2 || geo.hipRows < 2) return 'skirtGeometry';
  if (geo.tierRows && (geo.topRows >= geo.bodyRows || geo.tierRows.some((r) => r < 2))) return 'skirtGeometry';
  if (geo.style === 'pencil' && geo.slitRows < 2) return 'skirtGeometry';
  if (geo.rowCounts.some((c) => c < 1)) return 'skirtGeometry';
  return null;
}
