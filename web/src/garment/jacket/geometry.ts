/**
 * The men's varsity jacket: measurements of a size, finished measurements and
 * the geometry every piece is drafted from (inches; y up from the top of the
 * waistband, half widths from the centre line).
 */
import type { FinishedRecord, GarmentGauge, GarmentInput, StripeEntry } from '../model';
import { bisect, cosDeg, evenCount, inverseSmoothstep, pointAtDistance, polylineLength, quarterArc, roundCount, roundTo, sinDeg, type Point } from '../numeric';
import { MENS_JACKET_BODY, MENS_JACKET_GRADE, MENS_SIZES, mensDefaults, rowOf } from '../sizes';
import { droppedShoulder } from '../shoulder';

export const JACKET_ID = 'varsity-jacket-mens';

export const JACKET = {
  collarHeight: 2.5,
  cuffHeight: 2.75,
  waistbandHeight: 2.5,
  weltWidth: 1.5,
  snapBandWidth: 1.25,
  backNeckRows: 3,
  capRatio: 0.1,
  collarRatio: 0.92,
  waistbandMinRatio: 0.8,
  pocketBottom: 2.75,
  pocketAngle: 18,
  pocketCentre: 0.45,
  bodySnaps: 5,
  bandSnaps: 2,
  capFlatFraction: 0.25,
  dropMaxFraction: 0.16,
  ribRowRatio: 20 / 16,
  curvePoints: 200,
} as const;

export const JACKET_FIELDS = ['chest', 'waist', 'hips', 'crossBack', 'upperArm', 'armholeDepth', 'neckToWrist'] as const;
export type JacketField = (typeof JACKET_FIELDS)[number];
export type JacketMeasurements = Record<JacketField, number>;

export const DEFAULT_STRIPE_ORDER: readonly StripeEntry[] = ['MC', 'B', 'A', 'B', 'MC', 'B', 'A', 'B', 'MC'];

export const sizeIndex = (size: string): number => (MENS_SIZES as readonly string[]).indexOf(size);

/** A size's measurements with the request's overrides of the given fields (unchecked: validation reads them). */
export function withOverrides(base: Record<string, unknown>, input: Pick<GarmentInput, 'measurements'>, fields: readonly string[]): Record<string, unknown> {
  const given = input.measurements;
  if (given && typeof given === 'object') for (const f of fields) if (Object.hasOwn(given, f)) base[f] = (given as Record<string, unknown>)[f];
  return base;
}

/** The size's measurements with the request's overrides of the seven jacket fields. */
export const jacketMeasurements = (input: Pick<GarmentInput, 'size' | 'measurements'>): Record<string, unknown> =>
  withOverrides(mensDefaults(MENS_JACKET_BODY, input.size), input, JACKET_FIELDS);

export interface JacketGauge extends GarmentGauge {
  spi: number;
  rpi: number;
  ribRowsPer4in: number;
  ribRpi: number;
}

export function jacketGauge(gauge: GarmentGauge | undefined): JacketGauge {
  const g = gauge ?? { stitchesPer4in: 14, rowsPer4in: 16 };
  const ribRowsPer4in = g.rowsPer4in * JACKET.ribRowRatio;
  return { stitchesPer4in: g.stitchesPer4in, rowsPer4in: g.rowsPer4in, spi: g.stitchesPer4in / 4, rpi: g.rowsPer4in / 4, ribRowsPer4in, ribRpi: ribRowsPer4in / 4 };
}

export interface JacketGeometry {
  size: string;
  index: number;
  m: JacketMeasurements;
  ease: number;
  gauge: JacketGauge;
  fin: FinishedRecord;
  bodyRows: number;
  slopeRows: number;
  armholeRows: number;
  yHps: number;
  ySp: number;
  yUa: number;
  ahd: number;
  backNeckDrop: number;
  frontNeckRows: number;
  frontNeckDrop: number;
  D2: number;
  E2: number;
  C2: number;
  A2: number;
  inset: number;
  stepStitches: number;
  step: number;
  armholeCurve: Point[];
  armholeSeam: number;
  capRows: number;
  capHeight: number;
  halfBicep: number;
  capCurveLength: number;
  halfCapSeam: number;
  sleeveRows: number;
  sleeveTop: number;
  sleeveUnderarm: number;
  halfSleeveBottom: number;
  backArc: Point[];
  frontArc: Point[];
  neckSeam: number;
  collarLength: number;
  frontChest: number;
  frontHem: number;
  slitBottom: Point;
  slitTop: Point;
  band: number;
  cfEdge: number;
  waistbandHeight: number;
  cuffHeight: number;
  collarHeight: number;
  halfCuff: number;
  F: number;
  closedWaistband: number;
  cuffCircumference: number;
  sleeveBottomCircumference: number;
  /** The rib stripes when the request names none. */
  stripeOrder: readonly StripeEntry[];
  weltWidth: number;
  /** The family's rounding of whole counts. */
  round: (x: number) => number;
  /** False when the fronts have no welt pockets. */
  pockets?: boolean;
  /** The pocket slit's angle from the vertical, when not the jacket's own. */
  pocketAngle?: number;
  /** The pocket pouch's width and height, when the family sizes it itself. */
  pouch?: { width: number; height: number };
  /** Snap heights from the bottom of the waistband, when the family places its own. */
  snapPositions?: readonly number[];
  /** A rib's stripes by its height in stitches, when the family stripes each band by its height. */
  stripeOrderFor?: (stitches: number) => readonly StripeEntry[];
}

/** The finished record: letters A–L, the named lengths and the drafting-only keys. */
export function finishedOf(m: JacketMeasurements, index: number, ease: number, lengthAdjust: number, sleeveAdjust: number, midChest: number, topChest: number): FinishedRecord {
  const band = JACKET.snapBandWidth;
  const D = (m.chest + ease) / 2;
  const E = D - 0.5;
  const { drop, dropCap, C } = droppedShoulder(D, m.crossBack, JACKET.dropMaxFraction, m.neckToWrist - m.crossBack / 2);
  const A = MENS_JACKET_GRADE.neckWidth[index]!;
  const J = MENS_JACKET_GRADE.length[index]! + lengthAdjust;
  const L = MENS_JACKET_GRADE.pocketLength[index]!;
  const G = m.neckToWrist + 1 - C / 2 + sleeveAdjust;
  const armholeDepth = m.armholeDepth + 0.5;
  const armholeOffset = (D - C) / 2;
  const I = roundTo(Math.sqrt(armholeDepth * armholeDepth + armholeOffset * armholeOffset), 2);
  const hemCircumference = E + (E - band);
  const highHip = (m.waist + m.hips) / 2;
  const closed = Math.ceil(Math.max(JACKET.waistbandMinRatio * hemCircumference + band, highHip) * 2) / 2;
  return {
    A, B: JACKET.collarHeight, C, D, E, F: closed / 2, G, H: JACKET.cuffHeight, I, J, K: JACKET.weltWidth, L,
    chestCircumference: 2 * D,
    cuffCircumference: MENS_JACKET_GRADE.cuffCircumference[index]!,
    sleeveBottomCircumference: MENS_JACKET_GRADE.sleeveBottomCircumference[index]!,
    centreBackNeckToCuff: C / 2 + G,
    armholeDepth,
    waistbandClosedCircumference: closed,
    armholeOffset,
    shoulderDrop: drop,
    shoulderDropCap: dropCap,
    bodyMidChest: midChest,
    highHipEstimate: highHip,
    easeChestOverMid: 2 * D - midChest,
    easeChestOverTop: 2 * D - topChest,
  };
}

export interface GeometryRequest {
  size: string;
  m: JacketMeasurements;
  ease: number;
  gauge: GarmentGauge | undefined;
  lengthAdjust: number;
  sleeveAdjust: number;
}

/** The cap curve from (W, y0) to (0.25·W, y0 + height), sampled at the smoothstep table's points. */
export function capCurve(W: number, y0: number, height: number): Point[] {
  const out: Point[] = [];
  const n = JACKET.curvePoints;
  for (let i = 0; i <= n; i++) {
    const t = i / n;
    out.push([W - inverseSmoothstep(t) * (W - JACKET.capFlatFraction * W), y0 + t * height]);
  }
  return out;
}

/** The armhole from the underarm (D2, yUa), past the underarm step, up to the shoulder point over the armhole depth. */
export function armholeCurveOf(D2: number, yUa: number, inset: number, step: number, ahd: number): Point[] {
  const curve: Point[] = [[D2, yUa]];
  if (step > 0) curve.push([D2 - step, yUa]);
  const n = JACKET.curvePoints;
  for (let k = 1; k <= n; k++) {
    const u = k / n;
    curve.push([D2 - step - (inset - step) * (1 - (1 - u) * (1 - u)), yUa + u * ahd]);
  }
  return curve;
}

export interface ArmholeFit {
  armholeRows: number;
  ahd: number;
  yUa: number;
  armholeCurve: Point[];
  armholeSeam: number;
  capRows: number;
  capHeight: number;
  halfBicep: number;
}

/** The armhole of a body, its cap and the half bicep that matches them, for a number of armhole rows. */
export function armholeFitter(body: { bodyRows: number; slopeRows: number; D2: number; inset: number; step: number; rpi: number; capRows: (ahd: number) => number }): (armholeRows: number) => ArmholeFit {
  return (armholeRows) => {
    const ahd = armholeRows / body.rpi;
    const yUa = (body.bodyRows - body.slopeRows - armholeRows) / body.rpi;
    const armholeCurve = armholeCurveOf(body.D2, yUa, body.inset, body.step, ahd);
    const armholeSeam = polylineLength(armholeCurve);
    const capRows = body.capRows(ahd);
    const capHeight = capRows / body.rpi;
    return { armholeRows, ahd, yUa, armholeCurve, armholeSeam, capRows, capHeight, halfBicep: halfBicepFor(armholeSeam, capHeight) };
  };
}

/** Half the cap seam for a half bicep W: the cap curve and its flat top. */
export const halfCapSeamFor = (W: number, capHeight: number): number => polylineLength(capCurve(W, 0, capHeight)) + JACKET.capFlatFraction * W;

/** The half bicep whose cap seam matches the armhole seam, by bisection on [2, 30]. */
export const halfBicepFor = (armholeSeam: number, capHeight: number): number => bisect(2, 30, (W) => halfCapSeamFor(W, capHeight) < armholeSeam);

function computeGeometry(req: GeometryRequest): JacketGeometry {
  const index = sizeIndex(req.size);
  const row = rowOf(MENS_JACKET_BODY, req.size);
  const m = req.m;
  const gauge = jacketGauge(req.gauge);
  const { spi, rpi } = gauge;
  const fin = finishedOf(m, index, req.ease, req.lengthAdjust, req.sleeveAdjust, (row.chest[0] + row.chest[1]) / 2, row.chest[1]);
  const band = JACKET.snapBandWidth;
  const ahd = fin.armholeDepth!;

  const bodyRows = roundCount((fin.J! - JACKET.waistbandHeight) * rpi);
  const slopeRows = MENS_JACKET_GRADE.shoulderSlopeRows[index]!;
  const armholeRows = roundCount(ahd * rpi);
  const yHps = bodyRows / rpi;
  const ySp = (bodyRows - slopeRows) / rpi;
  const yUa = (bodyRows - slopeRows - armholeRows) / rpi;
  const backNeckDrop = JACKET.backNeckRows / rpi;
  const frontNeckRows = MENS_JACKET_GRADE.frontNeckRows[index]!;
  const frontNeckDrop = frontNeckRows / rpi;
  const D2 = fin.D! / 2;
  const E2 = fin.E! / 2;
  const C2 = fin.C! / 2;
  const A2 = fin.A! / 2;
  const inset = D2 - C2;
  const stepStitches = inset >= 1.5 ? 2 : 1;
  const step = Math.min(stepStitches / spi, inset);

  const armholeCurve = armholeCurveOf(D2, yUa, inset, step, ahd);
  const armholeSeam = polylineLength(armholeCurve);

  const capRows = roundCount(JACKET.capRatio * ahd * rpi);
  const capHeight = capRows / rpi;
  const halfBicep = halfBicepFor(armholeSeam, capHeight);
  const capCurveLength = polylineLength(capCurve(halfBicep, 0, capHeight));

  const sleeveRows = roundCount((fin.G! - fin.H!) * rpi);
  const sleeveTop = sleeveRows / rpi;
  const sleeveUnderarm = sleeveTop - capHeight;

  const backArc = quarterArc(A2, backNeckDrop);
  const frontArc = quarterArc(A2 - band / 2, frontNeckDrop);
  const neckSeam = 2 * polylineLength(backArc) + 2 * polylineLength(frontArc) + 2 * band;
  const collarLength = JACKET.collarRatio * neckSeam;

  const frontChest = D2 - band / 2;
  const frontHem = E2 - band / 2;
  const centre = JACKET.pocketCentre * frontHem;
  const L = fin.L!;
  const sin = sinDeg(JACKET.pocketAngle);
  const cos = cosDeg(JACKET.pocketAngle);
  const slitBottom: Point = [centre + (L / 2) * sin, JACKET.pocketBottom];
  const slitTop: Point = [centre - (L / 2) * sin, JACKET.pocketBottom + L * cos];

  return {
    size: req.size, index, m, ease: req.ease, gauge, fin, bodyRows, slopeRows, armholeRows, yHps, ySp, yUa, ahd, backNeckDrop, frontNeckRows, frontNeckDrop,
    D2, E2, C2, A2, inset, stepStitches, step, armholeCurve, armholeSeam, capRows, capHeight, halfBicep, capCurveLength, halfCapSeam: capCurveLength + JACKET.capFlatFraction * halfBicep,
    sleeveRows, sleeveTop, sleeveUnderarm, halfSleeveBottom: fin.sleeveBottomCircumference! / 2, backArc, frontArc, neckSeam, collarLength, frontChest, frontHem,
    slitBottom, slitTop, band, cfEdge: yHps - frontNeckDrop, waistbandHeight: JACKET.waistbandHeight, cuffHeight: JACKET.cuffHeight, collarHeight: JACKET.collarHeight,
    halfCuff: fin.cuffCircumference! / 2, F: fin.F!, closedWaistband: fin.waistbandClosedCircumference!, cuffCircumference: fin.cuffCircumference!,
    sleeveBottomCircumference: fin.sleeveBottomCircumference!, stripeOrder: DEFAULT_STRIPE_ORDER, weltWidth: JACKET.weltWidth, round: roundCount,
  };
}

// The geometry of recent requests: the wizard asks again on every keystroke.
const CACHE_LIMIT = 16;
const cache = new Map<string, JacketGeometry>();

export function jacketGeometry(req: GeometryRequest): JacketGeometry {
  const key = JSON.stringify([req.size, JACKET_FIELDS.map((f) => req.m[f]), req.gauge?.stitchesPer4in ?? null, req.gauge?.rowsPer4in ?? null, req.ease, req.lengthAdjust, req.sleeveAdjust]);
  const hit = cache.get(key);
  if (hit) return hit;
  const geo = computeGeometry(req);
  if (cache.size >= CACHE_LIMIT) cache.clear();
  cache.set(key, geo);
  return geo;
}

export const geometryCacheSize = (): number => cache.size;

/** The sleeve cap of a geometry, from its underarm. */
export const sleeveCap = (geo: Pick<JacketGeometry, 'halfBicep' | 'sleeveUnderarm' | 'capHeight'>): Point[] => capCurve(geo.halfBicep, geo.sleeveUnderarm, geo.capHeight);

/** Where a notch half the armhole seam up from the underarm falls, on the body and on the cap. */
export function notchPoints(geo: Pick<JacketGeometry, 'armholeSeam' | 'armholeCurve' | 'halfBicep' | 'sleeveUnderarm' | 'capHeight'>): { body: Point; cap: Point; distance: number } {
  const distance = geo.armholeSeam / 2;
  return { body: pointAtDistance(geo.armholeCurve, distance), cap: pointAtDistance(sleeveCap(geo), distance), distance };
}

/** Rib stitches and rows of a band of the given height and length. */
export const ribBand = (geo: JacketGeometry, height: number, length: number) => ({
  stitches: roundCount(height * geo.gauge.spi),
  rows: evenCount(length * geo.gauge.ribRpi),
});
