/** The ponchos' numbers: the neck target, the two panels with their neck gap, or the circle in rounds with its band. */
import type { GarmentGauge, GarmentInput } from '../model';
import { PI, cosDeg, roundHalfEven, roundHalfUpTolerant, roundToHalfUp, sinDeg } from '../numeric';
import { PONCHO_BODY, PONCHO_PARAMETERS as P, ponchoDefaults, rowOf, type PonchoShape } from '../sizes';

export type PonchoConstruction = 'two_rectangle' | 'circular';
export const PONCHO_FIELDS = ['head', 'crossBack', 'neckToWrist', 'backWaistLength', 'chest'] as const;
export type PonchoField = (typeof PONCHO_FIELDS)[number];
export const PONCHO_IDS: readonly string[] = (['two_rectangle', 'circular'] as const).flatMap((c) => (['kids', 'womens', 'mens'] as const).map((s) => ponchoId(c, s)));

export const PONCHO_GAUGE: GarmentGauge = { stitchesPer4in: 13, rowsPer4in: 7 };
/** The neck edging and band are single crochet at this gauge; the band's rib packs 20 rows. */
export const EDGING_GAUGE: GarmentGauge = { stitchesPer4in: 14, rowsPer4in: 16 };
export const BAND_GAUGE: GarmentGauge = { stitchesPer4in: 14, rowsPer4in: 20 };
const BAND_RPI = BAND_GAUGE.rowsPer4in / 4;
const BAND_SPI = BAND_GAUGE.stitchesPer4in / 4;

const TWO_PI = 2 * PI;
const round = roundHalfUpTolerant;
export const three = (x: number): number => roundToHalfUp(x, 3);
const evenUp = (x: number): number => 2 * Math.ceil(x / 2);

export function ponchoId(construction: PonchoConstruction, shape: PonchoShape): string {
  return `poncho-${construction.replace('_', '-')}-${shape}`;
}

export function ponchoKind(garmentId: string): { construction: PonchoConstruction; shape: PonchoShape } {
  const [, construction, shape] = /^poncho-(two-rectangle|circular)-(kids|womens|mens)$/.exec(garmentId)!;
  return { construction: construction === 'circular' ? 'circular' : 'two_rectangle', shape: shape as PonchoShape };
}

/** The size's values, each replaced by a typed one. */
export function ponchoMeasurements(shape: PonchoShape, input: GarmentInput): Record<PonchoField, unknown> {
  const out: Record<string, unknown> = ponchoDefaults(shape, input.size);
  const typed = input.measurements ?? {};
  for (const f of PONCHO_FIELDS) if (Object.hasOwn(typed, f)) out[f] = typed[f];
  return out as Record<PonchoField, unknown>;
}

export interface PonchoPanels {
  rows: number;
  gap: number;
  notchRows: number;
  frontNotch: number;
  backNotch: number;
  shoulder: number;
  neckEdge: number;
  edgingStitches: number;
}

export interface PonchoCircle {
  foundation: number;
  neck: number;
  innerRadius: number;
  rounds: number;
  outerRadius: number;
  counts: number[];
  band: { rows: number; stitches: number; height: number; pairs: number; low: number; high: number; lowCount: number; highCount: number } | null;
  sideRise: number;
}

export interface PonchoGeometry {
  garmentId: string;
  construction: PonchoConstruction;
  shape: PonchoShape;
  gauge: { stitchesPer4in: number; rowsPer4in: number; ribRowsPer4in: number; spi: number; rpi: number };
  m: Record<PonchoField, number>;
  head: number;
  hang: number;
  neckTarget: number;
  panelWidth: number;
  panels: PonchoPanels | null;
  circle: PonchoCircle | null;
  fin: Record<string, number>;
}

const HANG_EXTRA: Readonly<Record<PonchoConstruction, Readonly<Record<PonchoShape, number>>>> = {
  circular: { kids: 2, womens: 6, mens: 0 },
  two_rectangle: { kids: 6, womens: 11, mens: 0 },
};

/** The first even gap from 4 whose opening, notch included, passes the neck target; 0 when none fits. */
export function neckGap(panelWidth: number, target: number, spi: number, rpi: number): { gap: number; notchRows: number } {
  for (let g = 4; g < panelWidth - 3; g += 2) {
    const v = Math.max(2, roundHalfEven(P.notchAspect * (g / spi) * rpi));
    if ((2 * g) / spi + (2 * v) / rpi >= target) return { gap: g, notchRows: v };
  }
  return { gap: 0, notchRows: 0 };
}

function panels(hang: number, nw: number, target: number, spi: number, rpi: number): PonchoPanels {
  const rows = round(hang * rpi) + P.backNeckRows;
  const { gap, notchRows } = neckGap(nw, target, spi, rpi);
  return {
    rows, gap, notchRows, frontNotch: Math.max(0, notchRows - 1), backNotch: P.backNeckRows, shoulder: (nw - gap) / 2,
    neckEdge: (2 * gap) / spi + (2 * notchRows) / rpi, edgingStitches: 2 * gap + 4 * notchRows,
  };
}

/** Round k of the circle: the foundation plus whole groups of 12 (three per quarter). */
export function circleCounts(foundation: number, innerRadius: number, rounds: number, spi: number, rpi: number): number[] {
  const out: number[] = [];
  for (let k = 1; k <= rounds; k++) {
    out.push(foundation + P.increasesPerRound * roundHalfEven((TWO_PI * (innerRadius + (k - 0.5) / rpi) * spi - foundation) / P.increasesPerRound));
  }
  return out;
}

function circle(shape: PonchoShape, hang: number, target: number, crossBack: number, spi: number, rpi: number, withBand: boolean): PonchoCircle {
  const foundation = 4 * Math.ceil((target * spi) / 4);
  const neck = foundation / spi;
  const innerRadius = neck / TWO_PI;
  const rounds = round(hang * rpi);
  const height = shape === 'kids' ? P.bandHeight.kids : P.bandHeight.adults;
  let band: PonchoCircle['band'] = null;
  if (withBand) {
    const rows = evenUp(P.bandRatio * neck * BAND_RPI);
    const pairs = rows / 2;
    const low = Math.floor(foundation / pairs);
    const highCount = foundation % pairs;
    band = { rows, stitches: 2 * roundHalfEven((height * BAND_SPI) / 2), height, pairs, low, high: low + 1, lowCount: pairs - highCount, highCount };
  }
  const slope = P.shoulderSlope;
  return {
    foundation, neck, innerRadius, rounds, outerRadius: innerRadius + rounds / rpi, counts: circleCounts(foundation, innerRadius, rounds, spi, rpi), band,
    sideRise: (Math.max(0, crossBack / 2 - innerRadius) * (1 - sinDeg(slope))) / cosDeg(slope),
  };
}

export function ponchoGeometry(garmentId: string, input: GarmentInput): PonchoGeometry {
  const { construction, shape } = ponchoKind(garmentId);
  rowOf(PONCHO_BODY[shape], input.size);
  const m = ponchoMeasurements(shape, input) as Record<PonchoField, number>;
  const g = input.gauge ?? PONCHO_GAUGE;
  const spi = g.stitchesPer4in / 4;
  const rpi = g.rowsPer4in / 4;
  const head = Math.max(m.head, ponchoDefaults(shape, input.size).head!);
  const hang = m.backWaistLength + HANG_EXTRA[construction][shape] + (input.lengthAdjust ?? 0);
  const neckTarget = Math.max(head + P.headEase, (head + 1) / P.edgeDrawIn);
  const panelWidth = 2 * roundHalfEven((Math.max(m.crossBack + 2 * P.armCover * (m.neckToWrist - m.crossBack / 2), m.chest / 2 + 2 * P.chestClearance) * spi) / 2);
  const geo: PonchoGeometry = {
    garmentId, construction, shape, gauge: { stitchesPer4in: g.stitchesPer4in, rowsPer4in: g.rowsPer4in, ribRowsPer4in: BAND_GAUGE.rowsPer4in, spi, rpi },
    m, head, hang, neckTarget, panelWidth, panels: null, circle: null, fin: {},
  };
  if (construction === 'two_rectangle') {
    const p = panels(hang, panelWidth, neckTarget, spi, rpi);
    geo.panels = p;
    geo.fin = {
      A: three(p.gap / spi), B: three(p.frontNotch / rpi), C: three(p.backNotch / rpi), D: three(p.shoulder / spi), E: three(panelWidth / spi),
      F: three((p.rows - p.backNotch) / rpi), G: three((p.rows - p.frontNotch) / rpi), H: three(p.rows / rpi), J: three((panelWidth / spi - m.crossBack) / 2), K: three(p.neckEdge),
    };
  } else {
    const c = circle(shape, hang, neckTarget, m.crossBack, spi, rpi, input.neckBand !== false);
    geo.circle = c;
    geo.fin = {
      A: three(c.neck), B: three(c.neck / PI), C: c.band ? c.band.height : 0, D: three(c.rounds / rpi), E: three(c.outerRadius), F: three(2 * c.outerRadius),
      G: three((c.counts[c.counts.length - 1] ?? c.foundation) / spi), H: three(c.sideRise),
    };
  }
  return geo;
}

/** The worked fabric in square inches, for the weight warning. */
export function ponchoArea(geo: PonchoGeometry): number {
  const { spi, rpi } = geo.gauge;
  if (geo.circle) return PI * (geo.circle.outerRadius ** 2 - geo.circle.innerRadius ** 2);
  const p = geo.panels!;
  return (2 * geo.panelWidth * p.rows - p.gap * (p.frontNotch + p.backNotch)) / (spi * rpi);
}
